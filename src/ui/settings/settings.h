#pragma once

#include <QDialog>

#include <functional>

class QSpinBox;
struct Rounding;

namespace Ui {
class Settings;
}

// Edits the away threshold, the capture interval, the JPEG quality, how billed time is
// rounded and whether the program starts at login. OK writes them (the values with their
// totals); Cancel writes nothing.
class Settings : public QDialog
{
    Q_OBJECT

public:
    explicit Settings(QWidget *parent);
    ~Settings() override;

    // The line under the disk budget: the space in use and when the budget is reached,
    // for the budget in MB the dialog shows; asked again as the budget is changed.
    void setUsage(std::function<QString(int limitMb)> usage);

protected:
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void on_buttonBox_accepted();

private:
    void setUpRounding();
    Rounding chosenRounding() const;
    // The seconds box may go down to 0 only while the minutes are above 0.
    void atLeastOneSecond(QSpinBox *minutes, QSpinBox *seconds);
    // A wrapped label gets the height of its first guess at a width, and a longer line
    // is cut: it asks again for the height its text takes at the width it got.
    void fitUsage();
    Ui::Settings *ui;
    std::function<QString(int)> m_usage;
};
