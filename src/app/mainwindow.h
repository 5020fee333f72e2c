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
#include "platform/windowsystem.h"
#include "reports/timesheet.h"

#include <array>
#include <deque>
#include <memory>

class ActivityRecorder;
class Clock;
class QuitSignals;
class MenuTree;
class QTreeWidgetItem;
class tasktab;
class TimesheetTab;
class RecordCorrections;
class IntervalActions;
class resumeDialog;
class QAction;
class UpdateManager;
class QMenu;
class QLabel;
class QTimer;

namespace Capture {
class CaptureSwitch;
class Health;
class Pipeline;
struct Stored;
} // namespace Capture

namespace Projects {
class ActiveTask;
}

namespace Storage {
class DiskBudget;
}

namespace Gallery {
class GalleryController;
}

namespace Online {
class UploadController;
}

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
    // The strip, its calendar and the viewer; there once startedUp().
    Gallery::GalleryController &gallery() { return *galleryController; }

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

    bool dbOpen();
    void dbClose();
    int getTaskPid(int tid);

    void activity();
    void changeTaskResultSlot(int pid, int tid);

    void projectTreeMenu(const QPoint &point);
    void editSelectedProject();
    void deleteSelectedProject();
    void on_actionNew_Project_triggered();
    void createNewTaskSlot();
    void on_actionTask_triggered();
    void addNewTask(int pid, int tid);
    void on_tabWidget_tabCloseRequested(int index);
    void setActiveTaskFromTasktabSlot(int tid);
    void taskMovedSlot(int pid, int tid);
    void activityStored(int aid);

    void on_actionMinimize_to_tray_triggered();

    void checkForUpdates();
    void on_actionCheckUpdate_triggered();
    void on_actionPreferences_triggered();

    void on_actionAbout_Quorvel_triggered();
    void on_actionBugs_triggered();
    void on_action_Support_triggered();
    void on_actionOnline_triggered();
    void on_actionTweet_on_Twitter_triggered();
    void on_actionShare_on_Facebook_triggered();

private:
    void ensureDataDir();
    void ensureThumbnailDir();
    void ensureScreenshotDir();
    void screenshotStored(const Capture::Stored &stored);
    void connectRecord();
    // The strip, its pages and calendar, the viewer, the strip's actions and the uploads.
    void setUpGallery(Clock &clock);
    // The "Timesheet" tab, the "Reports" menu, and Edit's undo of the record's corrections.
    void setUpReports(Clock &clock);
    // The active task and its time today, in the status bar and the tray's tool tip.
    void setUpTaskClock(Clock &clock);
    void updateTaskClock(bool recordChanged = false);
    std::optional<RunningInterval> runningInterval() const;
    // Ended intervals of use the recorder keeps until their rows can be written.
    QList<RunningInterval> keptIntervals() const;
    void showTimesheet();

    // Reached from the project tree by an explicit connection; not a by-name slot, as
    // the form has no tree of that name.
    void on_treeWidget_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void showTreeRange(QTreeWidgetItem *item);
    void runProjectDialog(int pid);
    void openTaskDialog(int pid);
    // False, and nothing moved, when the database could not be changed.
    bool moveActiveTask(int tid);
    // Opens url with the desktop's program for it; says so when there is none.
    bool openExternally(const QUrl &url);
    // The window's size, place, tool bars and splitter as the user left them.
    void restoreLayout();
    void saveLayout();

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
    MenuTree *menuTree = nullptr;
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
    QLabel *taskClockLabel = nullptr;
    QString taskClockText;
    Clock *taskClockClock = nullptr;
    std::array<qint64, 3> taskClockShown{};
    UpdateManager *updateManager = nullptr;

    // Gone before the widgets they drive.
    std::unique_ptr<Gallery::GalleryController> galleryController;
    std::unique_ptr<Online::UploadController> uploads;
    Capture::Pipeline *capturePipeline = nullptr;
    Capture::Health *captureHealth = nullptr;        // what the tray shows
    Capture::CaptureSwitch *captureSwitch = nullptr; // on, or paused until when
    std::unique_ptr<Storage::DiskBudget> diskBudget;

    std::unique_ptr<WindowSystem> windowSystem;
    bool m_startedUp = false;
};
