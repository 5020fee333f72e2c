#pragma once

#include <QDialog>

class QSpinBox;

namespace Ui {
class Settings;
}

// Edits the away threshold, the capture interval, the JPEG quality and whether the
// program starts at login. OK writes them (the values with their totals); Cancel writes
// nothing.
class Settings : public QDialog
{
    Q_OBJECT

public:
    explicit Settings(QWidget *parent);
    ~Settings() override;

    // The line under the disk budget: the space in use and when the budget is reached.
    void setUsage(const QString &text);

private Q_SLOTS:
    void on_buttonBox_accepted();

private:
    // The seconds box may go down to 0 only while the minutes are above 0.
    void atLeastOneSecond(QSpinBox *minutes, QSpinBox *seconds);
    Ui::Settings *ui;
};
