#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QSystemTrayIcon>

#include "app/instancerequest.h"
#include "capture/capture.h"
#include "gallery/screenshotlist.h"
#include "platform/windowsystem.h"
#include "reports/timesheet.h"

#include <array>
#include <deque>
#include <memory>

class ActivityRecorder;
class Clock;
class QuitSignals;
class tasktab;
class TimesheetTab;
class RecordCorrections;
class IntervalActions;
class resumeDialog;
class QAction;
class QNetworkReply;
class UpdateManager;
class QMenu;
class QLabel;
class QProgressBar;
class QTimer;

namespace Capture {
class CaptureSwitch;
class Health;
class Pipeline;
struct Stored;
} // namespace Capture

namespace Projects {
class ActiveTask;
class ProjectController;
} // namespace Projects

namespace Storage {
class DiskBudget;
}

namespace Gallery {
class ScreenshotList;
class ScreenshotViewer;
} // namespace Gallery

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // windowSystem: the backend to use; the platform's own when none is given. clock
    // (borrowed): the clocks the record is kept by; the system's when none is given.
    explicit MainWindow(QWidget *parent = nullptr,
                        std::unique_ptr<WindowSystem> windowSystem = nullptr,
                        Clock *clock = nullptr);
    ~MainWindow() override;

    // False when the database could not be opened; the user has been told and the
    // program must end with a failure status.
    bool startedUp() const { return m_startedUp; }
    // A tray icon the user can see and come back through.
    bool trayUsable() const;

public Q_SLOTS:
    // Shows, restores and raises the window, for a second start of the program.
    void bringToFront();
    void shootScreen();
    // What a later start of the program (or this one's command line) asks for.
    // reply, when given, is told whether a screenshot asked for was taken.
    void carryOutRequest(const InstanceRequest &request, const InstanceReplier &reply = {});

Q_SIGNALS:
    void updateResume(const QDateTime &resumeBegin, const QDateTime &resumeEnd);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void quit();
    void on_actionExit_triggered();

    void trayIconClicked(QSystemTrayIcon::ActivationReason reason);
    void showHideWindow();
    void pauseCapture();
    void resumeCapture();
    void pauseCaptureFive();
    void pauseCaptureTen();

    void screenshotTimerNow();
    void screenshotTimerFive();
    void screenshotTimerTen();
    void on_actionCapture_toggled(bool enabled);

    void loadScreenshots(int page = 0, qint64 begin = 0, qint64 end = 0);
    void changeDateRange(const QDate &date);
    void on_actionReload_triggered();
    void on_calendarTodayBtn_clicked();
    void on_toolButton_clicked();
    void on_actionNextPage_triggered();
    void on_actionPrevPage_triggered();

    bool dbOpen();
    void dbClose();

    void activity();
    void changeTaskResultSlot(int pid, int tid);

    void selectScreenshot();
    void nextScreenshot();
    void prevScreenshot();
    void on_listView_itemSelectionChanged();
    void on_tabWidget_currentChanged(int index);
    void on_actionImageNext_triggered();
    void on_actionImagePrev_triggered();
    void on_actionImageZoomIn_triggered();
    void on_actionImageZoomOut_triggered();
    void on_actionImageFit_triggered();

    void itemMenu(const QPoint &point);
    void deleteListItems();
    void saveListItems();
    void copyScreenshotToClipboard();
    void openScreenshot();
    void on_actionImageDelete_triggered();
    void on_actionImageSave_triggered();
    void on_actionImageCopyToClipboard_triggered();
    void on_actionMinimize_to_tray_triggered();

    void uploadScreenshot();
    void on_actionUploadImage_triggered();
    void serviceRequestFinished(QNetworkReply *reply);
    void updateDataTransferProgress(qint64 sent, qint64 total);
    void checkForUpdates();
    void on_actionCheckUpdate_triggered();
    void on_actionPreferences_triggered();

    void on_actionAbout_Quorvel_triggered();
    void on_actionBugs_triggered();
    void on_action_Support_triggered();
    void on_actionOnline_triggered();
    void on_actionOpen_Folder_triggered();
    void on_actionTweet_on_Twitter_triggered();
    void on_actionShare_on_Facebook_triggered();

private:
    void ensureDataDir();
    void ensureThumbnailDir();
    void ensureScreenshotDir();
    int screenshotCount();
    void addScreenshotItem(qint64 sid);
    void screenshotStored(const Capture::Stored &stored);
    void connectRecord();
    // The "Timesheet" tab, the "Reports" menu, and Edit's undo of the record's corrections.
    void setUpReports(Clock &clock);
    // The active task and its time today, in the status bar and the tray's tool tip.
    void setUpTaskClock(Clock &clock);
    void updateTaskClock(bool recordChanged = false);
    std::optional<RunningInterval> runningInterval() const;
    // Ended intervals of use the recorder keeps until their rows can be written.
    QList<RunningInterval> keptIntervals() const;
    void showTimesheet();

    // The project tree, its menu and dialogs, and the task tabs they open.
    void setUpProjects();
    // Days with screenshots show in bold in the calendar's month.
    void markCalendarDays(int year, int month);
    // Opens url with the desktop's program for it; says so when there is none.
    bool openExternally(const QUrl &url);
    // The window's size, place, tool bars and splitter as the user left them.
    void restoreLayout();
    void saveLayout();
    // The position label and "Next Page" follow what the strip shows.
    void updatePaging();
    // The strip's tab names the filter shown; empty for the whole collection.
    void showStripFilter(const QString &filter);

    void createTrayIcon();
    void setTrayIconImage();
    void trayNotice(const QString &title, const QString &text);
    // A desktop that denies screenshots: said in the status bar, the tray's tool tip and
    // once as a notice.
    void capturePermissionAnswered(WindowSystem::CapturePermission permission);
    static QString captureDeniedText();
    void scheduleScreenshot(int seconds);
    // The timer's captures and the ones the user asks for; reply is told the outcome.
    void shoot(Capture::Trigger trigger, const InstanceReplier &reply = {});
    void pauseCaptureFor(int minutes);
    // The tray's entries, its tool tip and the status bar follow the capture switch.
    void showPauseState();
    // The active task and the ones before it, to switch between from the tray.
    void fillWorkingOnMenu();

    Ui::MainWindow *ui = nullptr;
    QSqlDatabase db;
    int pageCounter = 0;
    int pageSize = Gallery::PageSize;
    // The running interval of use and the end of the last one (activityBegin and
    // activityEnd) live in the record's owner, which books every interval.
    ActivityRecorder *recorder = nullptr;
    QString activityError; // a lost interval, shown until one is stored again
    bool captureDeniedNoticed = false;
    QuitSignals *quitSignals = nullptr;
    resumeDialog *resume = nullptr;
    WId frontBeforeQuestion = 0; // in front when "Welcome back..." was asked
    TimesheetTab *timesheetTab = nullptr;
    RecordCorrections *corrections = nullptr;
    IntervalActions *intervalActions = nullptr; // the menu of an interval in a task tab
    QString dataDir;
    QString screenshotDir;
    QString thumbnailDir;
    Projects::ActiveTask *activeTask = nullptr;
    Projects::ProjectController *projects = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QElapsedTimer lastTrayClick; // the last click that showed or hid the window
    QMenu *trayIconMenu = nullptr;
    QAction *showAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *pauseAction = nullptr;
    QAction *resumeAction = nullptr;
    QMenu *workingOnMenu = nullptr;
    // One per capture on its way, in the order they are stored; empty for the timer's.
    std::deque<InstanceReplier> captureReplies;
    QProgressBar *progressBar = nullptr;
    QLabel *zoomLabel = nullptr;
    QLabel *taskClockLabel = nullptr;
    QString taskClockText;
    Clock *taskClockClock = nullptr;
    std::array<qint64, 3> taskClockShown{};
    UpdateManager *updateManager = nullptr;

    std::unique_ptr<Gallery::ScreenshotList> screenshotList;
    std::unique_ptr<Gallery::ScreenshotViewer> viewer;
    Capture::Pipeline *capturePipeline = nullptr;
    Capture::Health *captureHealth = nullptr;        // what the tray shows
    Capture::CaptureSwitch *captureSwitch = nullptr; // on, or paused until when
    std::unique_ptr<Storage::DiskBudget> diskBudget;

    std::unique_ptr<WindowSystem> windowSystem;
    bool m_startedUp = false;
};
