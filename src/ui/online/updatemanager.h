#pragma once

#include <QDialog>
#include <QString>

class QNetworkReply;

namespace Ui {
class UpdateManager;
}

// "Update Available": asks the product web site for the latest version and shows the
// answer when it is newer than the running one.
class UpdateManager : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateManager(QWidget *parent);
    ~UpdateManager() override;

    // byHand: the user asked, so the outcome is told even when there is nothing new.
    void startCheck(bool byHand = false);

    // Whether answer names a version newer than running; an answer that names none does
    // not.
    static bool isNewer(const QString &answer, const QString &running);

    // The window's text for an answer: HTML in it is shown as text, and it is cut at 100
    // characters.
    QString messageFor(const QString &answer) const;

public Q_SLOTS:
    void processUpdate(QNetworkReply *reply);

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void on_btnClose_clicked();

private:
    Ui::UpdateManager *ui;
    void tell(const QString &text);
    QString m_template;
};
