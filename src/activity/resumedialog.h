#pragma once

#include <QDateTime>
#include <QDialog>

class WindowSystem;

namespace Ui {
class resumeDialog;
}

// "Welcome back...": asks how an absence was spent and books it as an "Away" row,
// possibly to another task, which then becomes the active one.
class resumeDialog : public QDialog
{
    Q_OBJECT

public:
    // windowSystem (borrowed) gives the idle time for the dialog's own tick.
    resumeDialog(QWidget *parent, WindowSystem *windowSystem);
    ~resumeDialog() override;

    // The task the next absence is booked to, shown with its project in the boxes.
    void selectTask(int tid);
    int currentTaskTid() const { return currentTid; }

Q_SIGNALS:
    void taskChangedSignal(int pid, int tid);
    void activityAdded(int aid);

public Q_SLOTS:
    void updateTime(const QDateTime &begin, const QDateTime &end);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape: the same as "Nothing"
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void activity();
    void processEvents();
    void on_btnNotAway_clicked();
    void on_btnBreak_clicked();
    void on_btnWork_clicked();
    void on_btnPersonal_clicked();
    void on_btnOther_clicked();
    void on_btnNothing_clicked();
    void on_btnSave_clicked();
    void on_description_textChanged();
    void on_projectComboxBox_currentIndexChanged(int index);

private:
    void loadProjects();
    void loadTasks(int index);
    void setTimeRange(const QDateTime &begin, const QDateTime &end);
    void extendTo(const QDateTime &end);
    int getSelectedTaskTid() const;
    int getSelectedProjectPid() const;
    void bookAs(const QString &word);
    bool saveActivity();
    void centreOnFirstScreen();

    Ui::resumeDialog *ui;
    WindowSystem *windowSystem;
    int currentTid = -1;
    // The end of the last absence the user answered (booked or dismissed): those seconds
    // are not asked about again.
    QDateTime answeredUntil;
};
