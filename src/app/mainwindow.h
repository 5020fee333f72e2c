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
    // context (borrowed): the services whose work the window shows.
    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);
    ~MainWindow() override;

    // False when the database could not be opened; the user has been told and the
    // program must end with a failure status.
    bool startedUp() const { return m_startedUp; }
    // A tray icon the user can see and come back through.
    bool trayUsable() const;

public Q_SLOTS:
    // Shows, restores and raises the window, for a second start of the program.
    void bringToFront();
    // What a later start of the program (or this one's command line) asks for.
    // reply, when given, is told whether a screenshot asked for was taken.
    void carryOutRequest(const InstanceRequest &request, const InstanceReplier &reply = {});

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void quit();
    void on_actionExit_triggered();

    void showHideWindow();

    void loadScreenshots(int page = 0, qint64 begin = 0, qint64 end = 0);
    void changeDateRange(const QDate &date);
    void on_actionReload_triggered();
    void on_calendarTodayBtn_clicked();
    void on_toolButton_clicked();
    void on_actionNextPage_triggered();
    void on_actionPrevPage_triggered();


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
    int screenshotCount();
    void addScreenshotItem(qint64 sid);
    // The status bar, unless a lost interval is being said.
    void say(const QString &text);
    void screenshotStored(qint64 sid);
    void connectRecord();
    // The "Timesheet" tab, the "Reports" menu, Edit's undo of the record's corrections, and
    // the active task's time in the status bar.
    void setUpReports();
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

    Ui::MainWindow *ui = nullptr;
    AppContext &ctx;
    TrayController *tray = nullptr;
    QString recordError; // a lost interval, shown until one is stored again
    int pageCounter = 0;
    int pageSize = Gallery::PageSize;
    resumeDialog *resume = nullptr;
    WId frontBeforeQuestion = 0; // in front when "Welcome back..." was asked
    TimesheetTab *timesheetTab = nullptr;
    IntervalActions *intervalActions = nullptr; // the menu of an interval in a task tab
    Projects::ProjectController *projects = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *zoomLabel = nullptr;
    UpdateManager *updateManager = nullptr;

    std::unique_ptr<Gallery::ScreenshotList> screenshotList;
    std::unique_ptr<Gallery::ScreenshotViewer> viewer;
    bool m_startedUp = false;
};
