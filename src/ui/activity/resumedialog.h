#pragma once

#include "activity/activityrecorder.h"
#include "activity/activitytracker.h"

#include <QDateTime>
#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QTimer;

namespace Gallery {
class ScreenshotWindow;
class ThumbnailButton;
} // namespace Gallery

namespace Ui {
class resumeDialog;
}

// "Welcome back...": asks how the absences since the last answer were spent; the record
// books each as its own "Away" row, to the task that ran or, ticked, to the one picked.
// The boxes start at the active task; another task picked there becomes the active one.
class resumeDialog : public QDialog
{
    Q_OBJECT

public:
    // recorder (borrowed) books the answer.
    resumeDialog(QWidget *parent, ActivityRecorder *recorder);
    ~resumeDialog() override;

    // The task the next absence is booked to, shown with its project in the boxes.
    void selectTask(int tid);
    int currentTaskTid() const { return currentTid; }
    // The absences reported and not yet answered.
    int pendingAbsences() const { return int(absences.size()); }
    // Where the first of them begins: time not booked yet.
    std::optional<qint64> pendingFrom() const
    {
        return absences.isEmpty() ? std::nullopt : std::optional(absences.constFirst().begin);
    }
    // What an answer now would book: each absence narrowed to From and To.
    QList<ActivityTracker::Range> rangesToBook() const;
    // The same with the answer's title, or with the second title after the split.
    QList<ActivityRecorder::TitledRange> bookings(const QString &title) const;

Q_SIGNALS:
    void taskChangedSignal(int pid, int tid);
    // Answered or dismissed, and hidden; hadKeyboard: the user had clicked into it.
    void answeredSignal(bool hadKeyboard);

public Q_SLOTS:
    // The absence [begin, end): from the last input to the return.
    void updateTime(const QDateTime &begin, const QDateTime &end);
    // A screenshot was stored: the first after the return may have come.
    void screenshotStored();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override; // Escape: the same as "Nothing"
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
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
    void showTask(int tid);
    void showRange();
    void updateSummary();
    int getSelectedTaskTid() const;
    int getSelectedProjectPid() const;
    void bookAs(const QString &word);
    bool saveActivity();
    void answered();
    void centreOnFirstScreen();
    // Shows the question; while a menu is open, once it is closed.
    void showQuestion();

    void buildSplitRow();
    // The last screenshot before the absences and the first after them, beside the
    // question; none shown when there is none, or its thumbnail is gone.
    void buildEvidence();
    void showEvidence();
    void openScreenshot(const Gallery::ThumbnailButton *button);

    Ui::resumeDialog *ui;
    QCheckBox *splitBox = nullptr;
    QDateTimeEdit *splitTime = nullptr;
    QComboBox *splitTitle = nullptr;
    Gallery::ThumbnailButton *shotBefore = nullptr;
    Gallery::ThumbnailButton *shotAfter = nullptr;
    Gallery::ScreenshotWindow *shotWindow = nullptr; // made at the first click
    ActivityRecorder *recorder;
    int currentTid = -1;
    int followTid = 0; // made active while the question was up
    int shownTid = -1; // put in the boxes by the dialog, not by the user
    // Reported, not yet answered; in order, never overlapping, never covering use.
    QList<ActivityTracker::Range> absences;
    // The editors drop the UTC offset, which is ambiguous in the hour a clock goes back:
    // what was not edited by hand is booked as reported.
    bool fromEdited = false;
    bool toEdited = false;
    bool settingRange = false;
    // The end of the last absence answered (booked or dismissed): not asked about again.
    qint64 answeredUntil = 0;
    QTimer *popupWait = nullptr;
};
