#pragma once

#include <QDialog>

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

private Q_SLOTS:
    void on_buttonBox_accepted();

private:
    Ui::Settings *ui;
};
