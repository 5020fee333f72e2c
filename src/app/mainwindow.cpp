#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "activity/activityrecorder.h"
#include "activity/recordcorrections.h"
#include "app/appcontext.h"
#include "app/traycontroller.h"
#include "capture/capturehealth.h"
#include "capture/captureservice.h"
#include "capture/captureswitch.h"
#include "capture/housekeeper.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/openurl.h"
#include "online/weblinks.h"
#include "platform/windowsystem.h"
#include "projects/activetask.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "ui/activity/intervalactions.h"
#include "ui/activity/resumedialog.h"
#include "ui/common/dialogs.h"
#include "ui/gallery/gallerycontroller.h"
#include "ui/online/updatemanager.h"
#include "ui/online/uploadcontroller.h"
#include "ui/projects/menutree.h"
#include "ui/projects/projectcontroller.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "ui/reports/taskclocklabel.h"
#include "ui/reports/timesheettab.h"
#include "ui/settings/autostartoffer.h"
#include "ui/settings/permissionoffer.h"
#include "ui/settings/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

MainWindow::MainWindow(AppContext &context, QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), ctx(context)
{
    ui->setupUi(this);

    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ui->toolBar->hide();
    // One width for any count, so the buttons to the right of the label stay put.
    if (QWidget *pages = ui->mainToolBar->widgetForAction(ui->actionPages)) {
        ui->actionPages->setText(QStringLiteral("8888888 / 8888888"));
        pages->setFixedWidth(pages->sizeHint().width());
        ui->actionPages->setText(QStringLiteral("0 / 0"));
    }
    // Paused, "Enabled" becomes "Enable": the buttons after it stay where they are.
    if (QWidget *capture = ui->mainToolBar->widgetForAction(ui->actionCapture)) {
        const QString shown = ui->actionCapture->text();
        int width = 0;
        for (const QString &text : {tr("&Enabled"), tr("&Enable")}) {
            ui->actionCapture->setText(text);
            width = qMax(width, capture->sizeHint().width());
        }
        ui->actionCapture->setText(shown);
        capture->setFixedWidth(width);
    }
    // What the user is told goes to the diagnostics too, to tell later what went wrong.
    connect(ui->statusBar, &QStatusBar::messageChanged, this, [](const QString &text) {
        if (!text.isEmpty())
            qCDebug(lcApp).noquote() << "Status:" << text;
    });

    if (!ctx.isOpen()) {
        // A desktop user sees no terminal.
        Dialogs::tell(this, QMessageBox::Critical, windowTitle(), ctx.openProblem(),
                      ctx.openDetail());
        return;
    }

    auto *updateTimer = new QTimer(this);
    updateTimer->start(86400000);
    connect(updateTimer, &QTimer::timeout, this, &MainWindow::checkForUpdates);

    Capture::CaptureService &capture = ctx.capture();
    // The toolbar's "Enabled" shows the switch; its own toggle finds nothing to change.
    connect(&capture.captureSwitch(), &Capture::CaptureSwitch::changed, ui->actionCapture,
            &QAction::setChecked);
    connect(ui->actionCapture, &QAction::toggled, this, [this](bool enabled) {
        ui->actionCapture->setText(enabled ? tr("&Enabled") : tr("&Enable"));
        if (enabled != ctx.capture().captureSwitch().isOn())
            ctx.capture().captureSwitch().setOn(enabled);
    });
    connect(&capture, &Capture::CaptureService::message, this, &MainWindow::say);
    // Asked for when shown: the average reads a week of rows, too much for every capture.
    ui->statusBar->installEventFilter(this);

    setUpGallery();
    connect(&capture, &Capture::CaptureService::stored, galleryController.get(),
            &Gallery::GalleryController::screenshotAdded);

    Projects::ActiveTask &activeTask = ctx.activeTask();
    tray = new TrayController(capture, activeTask, this);
    connect(tray, &TrayController::showRequested, this, &MainWindow::bringToFront);
    connect(tray, &TrayController::toggleRequested, this, &MainWindow::showHideWindow);
    connect(tray, &TrayController::otherTaskRequested, this, [this] {
        bringToFront();
        projects->focusTree();
    });
    connect(tray, &TrayController::quitRequested, this, &MainWindow::quit);
    connect(&capture, &Capture::CaptureService::notice, tray, &TrayController::notice);
    connect(&ctx, &AppContext::quitRequested, this, &MainWindow::quit);

    auto *snapMenu = new QMenu(this);
    // Durations read as DisplayText::duration() writes them, here and in the tray.
    connect(snapMenu->addAction(tr("After &5 s")), &QAction::triggered, &capture,
            [&capture] { capture.shootIn(5); });
    connect(snapMenu->addAction(tr("After 1&0 s")), &QAction::triggered, &capture,
            [&capture] { capture.shootIn(10); });
    ui->actionSnap->setMenu(snapMenu);

    resume = new resumeDialog(this, &ctx.recorder());
    connect(&capture, &Capture::CaptureService::stored, resume, &resumeDialog::screenshotStored);
    connectRecord();
    resume->selectTask(activeTask.tid());
    setUpProjects();
    ui->tabWidget->followActiveTask(&activeTask);
    // Every view follows the one owner; none of them writes the flag.
    connect(&activeTask, &Projects::ActiveTask::changed, this,
            [this](int, int, int newTid, int) { resume->selectTask(newTid); });
    connect(ui->tabWidget, &TaskTabWidget::message, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    connect(resume, &resumeDialog::taskChangedSignal, projects,
            [this](int, int tid) { projects->makeActive(tid); });
    connect(tray, &TrayController::taskChosen, projects, &Projects::ProjectController::makeActive);

    ui->mainSplitter->setSizes({150, 800});
    // The calendar keeps its own height; the project tree above it takes the room.
    ui->calendarWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ui->tabWidget->keepGalleryOpen();
    setUpReports();
    restoreLayout();

    // Its check, like the housekeeping, once the window is on the screen: loading the
    // network's plugins and asking the service must not hold up the start.
    updateManager = new UpdateManager(this);

    if (AutostartOffer::due())
        ui->verticalLayout_7->insertWidget(0, new AutostartOffer(ui->verticalLayoutWidget));
    WindowSystem &windowSystem = ctx.windowSystem();
    if (windowSystem.capturePermission() == WindowSystem::CapturePermission::Unknown) {
        auto *offer = new PermissionOffer(windowSystem, ui->verticalLayoutWidget);
        connect(offer, &PermissionOffer::answered, &capture,
                &Capture::CaptureService::permissionAnswered);
        ui->verticalLayout_7->insertWidget(0, offer);
    } else {
        capture.permissionAnswered(windowSystem.capturePermission());
    }

    m_startedUp = true;
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::bringToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::carryOutRequest(const InstanceRequest &request, const InstanceReplier &reply)
{
    Capture::CaptureService &capture = ctx.capture();
    switch (request.kind) {
    case InstanceRequest::Show:
        bringToFront();
        break;
    case InstanceRequest::CaptureNow:
        capture.shoot(Capture::Trigger::User, [reply](bool taken, const QString &text) {
            if (reply)
                reply({taken, text});
        });
        break;
    case InstanceRequest::Pause:
        capture.pauseFor(request.minutes);
        break;
    case InstanceRequest::Resume:
        capture.captureSwitch().setOn(true);
        break;
    }
}

bool MainWindow::trayUsable() const
{
    return tray && tray->usable();
}

void MainWindow::restoreLayout()
{
    QSettings store = Prefs::store();
    restoreState(store.value(QLatin1String(Prefs::WindowState)).toByteArray());
    ui->mainSplitter->restoreState(store.value(QLatin1String(Prefs::SplitterState)).toByteArray());
    if (restoreGeometry(store.value(QLatin1String(Prefs::WindowGeometry)).toByteArray()))
        return;
    // The first start: most of the screen, whatever its size, and in its middle.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const QSize size = (room.size() * 0.8).expandedTo(minimumSizeHint()).boundedTo(room.size());
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
    }
}

void MainWindow::saveLayout()
{
    QSettings store = Prefs::store();
    store.setValue(QLatin1String(Prefs::WindowGeometry), saveGeometry());
    store.setValue(QLatin1String(Prefs::WindowState), saveState());
    store.setValue(QLatin1String(Prefs::SplitterState), ui->mainSplitter->saveState());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveLayout();
    if (!trayUsable()) {
        // Hidden with no icon to come back through, the program would run unseen.
        event->accept();
        quit();
        return;
    }
    tray->notice(tr("Minimized to tray"), tr("To quit right-click this icon and select \"Exit\""));
    setVisible(false);
    event->ignore();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayUsable())
        setVisible(false);
}

void MainWindow::showHideWindow()
{
    if (isVisible())
        hide();
    else
        bringToFront();
}

void MainWindow::say(const QString &text)
{
    // A lost interval stays up, captures included, until one is stored again.
    ui->statusBar->showMessage(recordError.isEmpty() ? text : recordError);
}

void MainWindow::setUpGallery()
{
    // The image actions live in the hidden toolbar; on the window itself their shortcuts
    // work.
    ui->actionImageDelete->setShortcut(QKeySequence::Delete);
    ui->actionImageSave->setShortcut(QKeySequence::Save);
    ui->actionImageCopyToClipboard->setShortcut(QKeySequence::Copy);
    addActions({ui->actionImageDelete, ui->actionImageSave, ui->actionImageCopyToClipboard});

    auto *progressBar = new QProgressBar();
    progressBar->setMaximumWidth(160);
    ui->statusBar->addPermanentWidget(progressBar, 1);
    auto *zoomLabel = new QLabel(this);
    zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    zoomLabel->setToolTip(tr("The screenshot's zoom: Ctrl and the mouse wheel change it"));
    ui->statusBar->addPermanentWidget(zoomLabel);

    galleryController = std::make_unique<Gallery::GalleryController>(
        Gallery::GalleryWidgets{ui->listView, ui->graphicsView, ui->calendarWidget, ui->tabWidget,
                                zoomLabel, ui->actionPages, ui->actionNextPage, ui->actionPrevPage},
        ctx.diskBudget(), ctx.clock(), ctx.screenshotDir());
    uploads = std::make_unique<Online::UploadController>(progressBar, this);
    Gallery::GalleryController *gallery = galleryController.get();
    const auto showMessage = [this](const QString &text) { ui->statusBar->showMessage(text); };
    connect(gallery, &Gallery::GalleryController::message, ui->statusBar, showMessage);
    connect(uploads.get(), &Online::UploadController::message, ui->statusBar, showMessage);
    connect(gallery, &Gallery::GalleryController::uploadRequested, uploads.get(),
            &Online::UploadController::upload);
    if (Capture::Housekeeper *housekeeper = ctx.housekeeper()) {
        // What the start's sweep adopted and the budget emptied, once the window shows.
        connect(housekeeper, &Capture::Housekeeper::tidied, gallery,
                [gallery](const Capture::Sweep &sweep, int images, int thumbnails) {
                    if (!sweep.adopted.isEmpty() || images > 0 || thumbnails > 0)
                        gallery->reload();
                });
    }

    using Gallery::GalleryController;
    const std::pair<QAction *, void (GalleryController::*)()> actions[] = {
        {ui->actionReload, &GalleryController::reload},
        {ui->actionNextPage, &GalleryController::nextPage},
        {ui->actionPrevPage, &GalleryController::prevPage},
        {ui->actionImageNext, &GalleryController::nextScreenshot},
        {ui->actionImagePrev, &GalleryController::prevScreenshot},
        {ui->actionImageZoomIn, &GalleryController::zoomIn},
        {ui->actionImageZoomOut, &GalleryController::zoomOut},
        {ui->actionImageFit, &GalleryController::fit},
        {ui->actionImageDelete, &GalleryController::deleteSelected},
        {ui->actionImageSave, &GalleryController::saveSelected},
        {ui->actionImageCopyToClipboard, &GalleryController::copySelected},
        {ui->actionUploadImage, &GalleryController::uploadSelected},
        {ui->actionOpen_Folder, &GalleryController::openFolder}};
    for (const auto &[action, slot] : actions)
        connect(action, &QAction::triggered, gallery, slot);
    connect(ui->calendarTodayBtn, &QToolButton::clicked, gallery, &GalleryController::showToday);
    connect(ui->toolButton, &QToolButton::clicked, gallery, &GalleryController::showAll);
}

void MainWindow::setUpReports()
{
    RecordCorrections &corrections = ctx.corrections();
    ActivityRecorder &recorder = ctx.recorder();
    // Time the recorder has not booked yet is not the user's to correct.
    corrections.setUnbookedFrom([this]() -> std::optional<qint64> {
        const ActivityTracker &tracker = ctx.recorder().tracker();
        const qint64 running = tracker.active() ? tracker.begin() : tracker.lastEnd();
        return std::min(running, resume->pendingFrom().value_or(running));
    });
    connect(&corrections, &RecordCorrections::failed, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    intervalActions = new IntervalActions(&corrections, this);
    connect(&corrections, &RecordCorrections::changed, ui->tabWidget,
            &TaskTabWidget::reloadTaskTabs);
    connect(ui->tabWidget, &TaskTabWidget::intervalMenuRequested, this,
            [this](int aid, const QList<int> &selected) {
                std::unique_ptr<QMenu> menu = intervalActions->menu(aid, 0, selected);
                Dialogs::popup(*menu, QCursor::pos());
            });
    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("menuEdit"));
    QAction *undo = corrections.undoStack()->createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = corrections.undoStack()->createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addActions({undo, redo});
    menuBar()->insertMenu(ui->menuSettings->menuAction(), edit);

    // Opened from the menu or the toolbar; once open it stays, beside "All Screenshots".
    timesheetTab = new TimesheetTab(ctx.clock(), this);
    timesheetTab->hide();
    timesheetTab->setCorrections(&corrections);
    connect(timesheetTab, &TimesheetTab::message, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    auto refresh = [this] {
        if (ui->tabWidget->currentWidget() == timesheetTab)
            timesheetTab->refresh();
    };
    connect(&recorder, &ActivityRecorder::booked, timesheetTab, refresh);
    connect(&corrections, &RecordCorrections::changed, timesheetTab, refresh);
    connect(ui->tabWidget, &QTabWidget::currentChanged, timesheetTab, refresh);

    auto *reports = new QMenu(tr("&Reports"), this);
    reports->setObjectName(QStringLiteral("menuReports"));
    auto *show = reports->addAction(QIcon(QStringLiteral(":/icons/report.png")), tr("&Timesheet"));
    show->setObjectName(QStringLiteral("actionTimesheet"));
    show->setToolTip(tr("The time booked by day, week or month, with its amounts"));
    connect(show, &QAction::triggered, this, &MainWindow::showTimesheet);
    reports->addSeparator();
    const std::pair<QString, TimesheetExport::Format> exports[] = {
        {tr("Export as &CSV..."), TimesheetExport::Csv},
        {tr("Export as &JSON..."), TimesheetExport::Json},
        {tr("Export as &PDF..."), TimesheetExport::Pdf}};
    for (const auto &[text, format] : exports) {
        connect(reports->addAction(text), &QAction::triggered, this, [this, format = format] {
            showTimesheet();
            timesheetTab->exportAs(format);
        });
    }
    QAction *bundle = reports->addAction(tr("Export &Bundle..."));
    bundle->setObjectName(QStringLiteral("actionExportBundle"));
    bundle->setToolTip(tr("The timesheet, its screenshots and a signature, in one zip file"));
    connect(bundle, &QAction::triggered, this, [this] {
        showTimesheet();
        timesheetTab->exportBundle();
    });
    reports->addSeparator();
    // The range the tab shows is what is invoiced, or unlocked.
    QAction *invoiced = reports->addAction(tr("Mark as &Invoiced..."));
    invoiced->setObjectName(QStringLiteral("actionMarkInvoiced"));
    connect(invoiced, &QAction::triggered, this, [this] {
        showTimesheet();
        timesheetTab->markInvoiced();
    });
    QAction *unlock = reports->addAction(tr("&Unlock Invoiced Period..."));
    unlock->setObjectName(QStringLiteral("actionUnlockInvoiced"));
    unlock->setEnabled(false);
    connect(unlock, &QAction::triggered, this, [this] {
        showTimesheet();
        timesheetTab->unlockInvoiced();
    });
    connect(timesheetTab, &TimesheetTab::sheetChanged, unlock,
            [this, unlock] { unlock->setEnabled(!timesheetTab->sheet().invoiced().isEmpty()); });
    menuBar()->insertMenu(ui->menuHelp->menuAction(), reports);
    ui->mainToolBar->insertAction(ui->actionReload, show);

    // The active task and its time today, in the status bar and the tray's tool tip.
    const RunningSource running = [&recorder] { return recorder.notBooked(); };
    timesheetTab->setRunning(running);
    ui->tabWidget->setRunning(running);
    auto *clock = new TaskClockLabel(recorder, ctx.activeTask(), corrections, ctx.clock(), this);
    ui->statusBar->insertPermanentWidget(0, clock);
    connect(&ctx, &AppContext::ticked, clock, &TaskClockLabel::follow);
    connect(&ctx, &AppContext::started, clock, [clock] { clock->read(true); });
    connect(clock, &TaskClockLabel::shown, this, [this](const QString &text, bool recordChanged) {
        tray->setClockText(text);
        // The totals that hold the running interval follow it, minute by minute.
        ui->tabWidget->updateTotals();
        if (!recordChanged && ui->tabWidget->currentWidget() == timesheetTab)
            timesheetTab->refresh();
    });
    clock->read(true);
}

void MainWindow::showTimesheet()
{
    if (ui->tabWidget->indexOf(timesheetTab) < 0) {
        ui->tabWidget->insertTab(1, timesheetTab, QIcon(QStringLiteral(":/icons/report.png")),
                                 tr("Timesheet"));
        ui->tabWidget->keepOpen(1);
    }
    ui->tabWidget->setCurrentWidget(timesheetTab);
}

void MainWindow::connectRecord()
{
    ActivityRecorder &recorder = ctx.recorder();
    // Queued: the question comes after the tick that found the return has ended.
    connect(&recorder, &ActivityRecorder::absenceReported, resume, &resumeDialog::updateTime,
            Qt::QueuedConnection);
    // The window the user comes back to gets the keyboard back once the question is
    // answered, as if the question had never been clicked.
    connect(&recorder, &ActivityRecorder::absenceReported, this, [this] {
        if (!resume->isVisible())
            frontBeforeQuestion = ctx.windowSystem().activeWindow();
    });
    connect(resume, &resumeDialog::answeredSignal, this, [this](bool hadKeyboard) {
        if (hadKeyboard && frontBeforeQuestion)
            ctx.windowSystem().activateWindow(frontBeforeQuestion);
        frontBeforeQuestion = 0;
    });
    connect(&recorder, &ActivityRecorder::booked, this, [this] { recordError.clear(); });
    // "Screenshot saved." stays up only while the user is at the computer; a lost interval
    // stays up, captures included, until one is stored again.
    connect(&recorder, &ActivityRecorder::wentAway, this, [this] {
        if (recordError.isEmpty())
            ui->statusBar->clearMessage();
        else
            ui->statusBar->showMessage(recordError);
    });
    connect(&recorder, &ActivityRecorder::bookingFailed, this, [this](const QString &text) {
        recordError = text;
        ui->statusBar->showMessage(recordError);
    });
    // Time that is not being saved is said before anything of the screenshots, until it is.
    connect(&recorder, &ActivityRecorder::savingChanged, this, [this](const QString &reason) {
        ctx.capture().health().setTimeNotSaved(reason);
        recordError =
            reason.isEmpty() ? QString() : tr("Your time is not being saved: %1").arg(reason);
        ui->statusBar->showMessage(recordError.isEmpty() ? tr("Your time is saved again.")
                                                         : recordError);
    });
}

void MainWindow::quit()
{
    saveLayout(); // a hidden window keeps the geometry it had
    ctx.finish();
    // Not quit(): in Qt 6 it first closes every window, and a close with the tray icon
    // shown only hides the window, which would refuse the quit.
    QCoreApplication::exit(0);
}

void MainWindow::on_actionExit_triggered()
{
    quit();
}

void MainWindow::checkForUpdates()
{
    QCoreApplication::processEvents();
    updateManager->startCheck();
}

void MainWindow::on_actionCheckUpdate_triggered()
{
    updateManager->startCheck(true);
}

void MainWindow::on_actionPreferences_triggered()
{
    Settings dialog(this);
    // The pictures are stamped by the system's clock, as the budget reads them.
    Storage::DiskBudget *budget = ctx.diskBudget();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    dialog.setUsage([budget, now](int limitMb) { return budget->usageText(now, limitMb); });
    if (Dialogs::exec(dialog) == QDialog::Accepted) {
        if (Capture::Housekeeper *housekeeper = ctx.housekeeper())
            housekeeper->keepBudget();
        ctx.recorder().reloadThreshold();
    }
}

void MainWindow::startBackgroundWork()
{
    if (backgroundStarted)
        return;
    backgroundStarted = true;
    ctx.startHousekeeping();
    if (updateManager)
        updateManager->startCheck();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!waitingForExpose && !backgroundStarted && windowHandle()) {
        waitingForExpose = true;
        windowHandle()->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (waitingForExpose && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        waitingForExpose = false;
        windowHandle()->removeEventFilter(this);
        // After this first paint: the expose is handled once the filters have seen it.
        QTimer::singleShot(0, this, &MainWindow::startBackgroundWork);
    }
    if (watched == ui->statusBar && event->type() == QEvent::ToolTip && ctx.diskBudget())
        ui->statusBar->setToolTip(ctx.diskBudget()->usageText(QDateTime::currentSecsSinceEpoch()));
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::on_actionAbout_Quorvel_triggered()
{
    const QString site = WebLinks::serviceUrl(QStringLiteral("/")).toString().toHtmlEscaped();
    Dialogs::about(this, tr("Brisko Tolvy"),
                   tr("<h3>Brisko Tolvy %1</h3><h4>\u00a9 2026 Corvane</h4>"
                      "<p><a href=\"%2\">%2</a></p><p>An honest record of your time.</p>")
                       .arg(QLatin1String(WebLinks::Version), site));
}

bool MainWindow::openExternally(const QUrl &url)
{
    const QString failure = Desktop::open(url);
    if (!failure.isEmpty())
        ui->statusBar->showMessage(failure);
    return failure.isEmpty();
}

void MainWindow::on_actionBugs_triggered()
{
    openExternally(WebLinks::bugPage());
}

void MainWindow::on_action_Support_triggered()
{
    openExternally(WebLinks::supportPage());
}

void MainWindow::on_actionOnline_triggered()
{
    openExternally(WebLinks::homePage());
}

void MainWindow::on_actionTweet_on_Twitter_triggered()
{
    openExternally(WebLinks::twitterShare());
}

void MainWindow::on_actionShare_on_Facebook_triggered()
{
    openExternally(WebLinks::facebookShare());
}

void MainWindow::on_actionMinimize_to_tray_triggered()
{
    if (trayUsable())
        hide();
    else
        showMinimized();
}

void MainWindow::setUpProjects()
{
    projects = new Projects::ProjectController(ui->tabWidget, &ctx.activeTask(), this, this);
    ui->verticalLayout->insertWidget(0, projects->tree());
    connect(projects, &Projects::ProjectController::message, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    connect(projects, &Projects::ProjectController::rangeChosen, galleryController.get(),
            &Gallery::GalleryController::showRange);
    connect(ui->actionNew_Project, &QAction::triggered, projects,
            &Projects::ProjectController::newProject);
    connect(ui->actionTask, &QAction::triggered, projects, &Projects::ProjectController::newTask);
    connect(ui->tabWidget, &TaskTabWidget::activateTask, projects,
            &Projects::ProjectController::makeActive);
    connect(&ctx.recorder(), &ActivityRecorder::booked, projects,
            &Projects::ProjectController::showBooked);
}
