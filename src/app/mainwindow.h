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
class AppContext;
class TrayController;
class Clock;
class QuitSignals;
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
class ProjectController;
} // namespace Projects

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
    // context (borrowed): the services whose work the window shows.
    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);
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
    // What a later start of the program (or this one's command line) asks for.
    // reply, when given, is told whether a screenshot asked for was taken.
    void carryOutRequest(const InstanceRequest &request, const InstanceReplier &reply = {});
    // The folders' housekeeping and the update check: once the window is on the screen, or
    // when the program runs without showing it. Once; later calls do nothing.
    void startBackgroundWork();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void quit();
    void on_actionExit_triggered();

    void showHideWindow();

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
    // The status bar, unless a lost interval is being said.
    void say(const QString &text);
    // The strip, its pages and calendar, the viewer, the strip's actions and the uploads.
    void setUpGallery();
    void connectRecord();
    // The "Timesheet" tab, the "Reports" menu, Edit's undo of the record's corrections, and
    // the active task's time in the status bar.
    void setUpReports();
    void showTimesheet();

    // The project tree, its menu and dialogs, and the task tabs they open.
    void setUpProjects();
    // Opens url with the desktop's program for it; says so when there is none.
    bool openExternally(const QUrl &url);
    // The window's size, place, tool bars and splitter as the user left them.
    void restoreLayout();
    void saveLayout();

    Ui::MainWindow *ui = nullptr;
    AppContext &ctx;
    bool waitingForExpose = false; // the folders are tidied once the window is on the screen
    bool backgroundStarted = false;
    TrayController *tray = nullptr;
    QString recordError; // a lost interval, shown until one is stored again
    resumeDialog *resume = nullptr;
    WId frontBeforeQuestion = 0; // in front when "Welcome back..." was asked
    TimesheetTab *timesheetTab = nullptr;
    IntervalActions *intervalActions = nullptr; // the menu of an interval in a task tab
    Projects::ProjectController *projects = nullptr;
    UpdateManager *updateManager = nullptr;

    // Gone before the widgets they drive.
    std::unique_ptr<Gallery::GalleryController> galleryController;
    std::unique_ptr<Online::UploadController> uploads;
    bool m_startedUp = false;
};
