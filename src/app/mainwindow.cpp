#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "activity/activityrecorder.h"
#include "activity/intervalactions.h"
#include "activity/recordcorrections.h"
#include "activity/resumedialog.h"
#include "app/quitsignals.h"
#include "capture/capture.h"
#include "capture/capturehealth.h"
#include "capture/captureswitch.h"
#include "capture/exclusions.h"
#include "capture/orphans.h"
#include "capture/permissionoffer.h"
#include "capture/pipeline.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/displaytext.h"
#include "core/logging.h"
#include "core/openurl.h"
#include "gallery/gallerycontroller.h"
#include "online/updatemanager.h"
#include "online/uploadcontroller.h"
#include "online/weblinks.h"
#include "platform/sleepnotifier.h"
#include "platform/trayhost.h"
#include "platform/windowsystem.h"
#include "projects/activetask.h"
#include "projects/menutree.h"
#include "projects/project.h"
#include "projects/task.h"
#include "projects/tasktab.h"
#include "projects/tasktabwidget.h"
#include "reports/taskclock.h"
#include "reports/timesheettab.h"
#include "settings/autostartoffer.h"
#include "settings/settings.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"
#include "storage/screenshotstore.h"

#include <QActionGroup>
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
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTime>
#include <QTimer>
#include <QUndoStack>
#include <climits>

MainWindow::MainWindow(QWidget *parent, std::unique_ptr<WindowSystem> windowSystemBackend,
                       Clock *clock)
    : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    windowSystem = windowSystemBackend ? std::move(windowSystemBackend) : createWindowSystem();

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

    // Read once: a changed interval takes effect at the next start. Below one second the
    // timer would spin and fill the disk; above 24 days the milliseconds overflow.
    const int captureSeconds = qBound(
        1, Prefs::readInt(Prefs::ScreenshotSecondsTotal, Prefs::ScreenshotSecondsTotalDefault),
        INT_MAX / 1000);

    auto *captureTimer = new QTimer(this);
    captureTimer->start(captureSeconds * 1000);
    connect(captureTimer, &QTimer::timeout, this, &MainWindow::shootScreen);

    auto *activityTimer = new QTimer(this);
    activityTimer->start(1000);
    connect(activityTimer, &QTimer::timeout, this, &MainWindow::activity);

    // It begins the first interval once the database is open and the active task known.
    recorder = new ActivityRecorder(windowSystem.get(), clock ? *clock : Clock::system(), this);

    auto *updateTimer = new QTimer(this);
    updateTimer->start(86400000);
    connect(updateTimer, &QTimer::timeout, this, &MainWindow::checkForUpdates);

    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                   QLatin1String(QSqlDatabase::defaultConnection));

    ensureDataDir();
    ensureThumbnailDir();
    ensureScreenshotDir();
    capturePipeline = new Capture::Pipeline(screenshotDir, thumbnailDir, this);
    captureHealth = new Capture::Health(this);
    captureSwitch = new Capture::CaptureSwitch(this);
    connect(captureSwitch, &Capture::CaptureSwitch::changed, this, [this](bool on) {
        // The toolbar's "Enabled" shows the switch; its own toggle finds nothing to change.
        ui->actionCapture->setChecked(on);
        if (pauseAction)
            showPauseState();
        else
            captureHealth->setEnabled(on);
    });
    connect(capturePipeline, &Capture::Pipeline::stored, this, &MainWindow::screenshotStored);

    if (!dbOpen())
        return;
    Capture::sweepUnrecorded(screenshotDir, thumbnailDir);
    diskBudget = std::make_unique<Storage::DiskBudget>(screenshotDir, thumbnailDir);
    diskBudget->scan();
    diskBudget->enforce(QDateTime::currentSecsSinceEpoch());
    // Asked for when shown: the average reads a week of rows, too much for every capture.
    ui->statusBar->installEventFilter(this);

    setUpGallery(clock ? *clock : Clock::system());

    createTrayIcon();
    setTrayIconImage();
    connect(captureHealth, &Capture::Health::changed, this, &MainWindow::setTrayIconImage);
    connect(captureHealth, &Capture::Health::changed, this,
            [this] { qCDebug(lcApp).noquote() << "Tray:" << captureHealth->description(); });
    trayIcon->setVisible(true);

    auto *snapMenu = new QMenu(this);
    // Durations read as DisplayText::duration() writes them, here and in the tray.
    QAction *afterFive = snapMenu->addAction(tr("After &5 s"));
    connect(afterFive, &QAction::triggered, this, &MainWindow::screenshotTimerFive);
    QAction *afterTen = snapMenu->addAction(tr("After 1&0 s"));
    connect(afterTen, &QAction::triggered, this, &MainWindow::screenshotTimerTen);
    ui->actionSnap->setMenu(snapMenu);

    menuTree = new MenuTree(nullptr);
    ui->verticalLayout->insertWidget(0, menuTree);
    menuTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(menuTree, &QWidget::customContextMenuRequested, this, &MainWindow::projectTreeMenu);
    connect(menuTree, &QTreeWidget::itemDoubleClicked, this,
            &MainWindow::on_treeWidget_itemDoubleClicked);
    connect(menuTree, &QTreeWidget::itemClicked, this, &MainWindow::showTreeRange);

    shootScreen();

    resume = new resumeDialog(this, recorder);
    // Queued: the question comes after the tick that found the return has ended.
    connect(this, &MainWindow::updateResume, resume, &resumeDialog::updateTime,
            Qt::QueuedConnection);

    activeTask = new Projects::ActiveTask(this);
    activeTask->load();
    connectRecord();
    recorder->start(activeTask->tid());
    resume->selectTask(activeTask->tid());
    menuTree->setProjectActiveStyle(activeTask->pid());
    ui->tabWidget->followActiveTask(activeTask);
    // Every view follows the one owner; none of them writes the flag.
    connect(activeTask, &Projects::ActiveTask::changed, this,
            [this](int, int oldPid, int newTid, int newPid) {
                // The time until now is the old task's.
                recorder->setActiveTask(newTid);
                resume->selectTask(newTid);
                if (oldPid != newPid)
                    menuTree->setProjectNormalStyle(oldPid);
                menuTree->setProjectActiveStyle(newPid);
            });
    connect(ui->tabWidget, &TaskTabWidget::activateTask, this,
            &MainWindow::setActiveTaskFromTasktabSlot);
    fillWorkingOnMenu();
    connect(activeTask, &Projects::ActiveTask::changed, this, &MainWindow::fillWorkingOnMenu);
    connect(ui->tabWidget, &TaskTabWidget::taskMoved, this, &MainWindow::taskMovedSlot);
    connect(ui->tabWidget, &TaskTabWidget::message, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    connect(resume, &resumeDialog::taskChangedSignal, this, &MainWindow::changeTaskResultSlot);

    ui->mainSplitter->setSizes({150, 800});
    // The calendar keeps its own height; the project tree above it takes the room.
    ui->calendarWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ui->tabWidget->keepGalleryOpen();
    setUpReports(clock ? *clock : Clock::system());
    setUpTaskClock(clock ? *clock : Clock::system());
    restoreLayout();

    updateManager = new UpdateManager(this);
    updateManager->startCheck();

    if (AutostartOffer::due())
        ui->verticalLayout_7->insertWidget(0, new AutostartOffer(ui->verticalLayoutWidget));
    if (windowSystem->capturePermission() == WindowSystem::CapturePermission::Unknown) {
        auto *offer = new PermissionOffer(*windowSystem, ui->verticalLayoutWidget);
        connect(offer, &PermissionOffer::answered, this, &MainWindow::capturePermissionAnswered);
        ui->verticalLayout_7->insertWidget(0, offer);
    } else {
        capturePermissionAnswered(windowSystem->capturePermission());
    }

    m_startedUp = true;
}

MainWindow::~MainWindow()
{
    // First, while everything it may still store is there.
    delete capturePipeline;
    delete ui;
    delete trayIcon;
    delete trayIconMenu;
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
    switch (request.kind) {
    case InstanceRequest::Show:
        bringToFront();
        break;
    case InstanceRequest::CaptureNow:
        shoot(Capture::Trigger::User, reply);
        break;
    case InstanceRequest::Pause:
        pauseCaptureFor(request.minutes);
        break;
    case InstanceRequest::Resume:
        resumeCapture();
        break;
    }
}

bool MainWindow::trayUsable() const
{
    return trayIcon && trayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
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
    trayIcon->showMessage(tr("Minimized to tray"),
                          tr("To quit right-click this icon and select \"Exit\""),
                          QSystemTrayIcon::Information, 10000);
    setVisible(false);
    event->ignore();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayUsable())
        setVisible(false);
}

void MainWindow::createTrayIcon()
{
    auto entry = [this](const QString &text, void (MainWindow::*slot)()) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Shown restored: a window hidden while minimised would otherwise come back as an icon.
    showAction = entry(tr("&Show"), &MainWindow::bringToFront);
    QAction *now = entry(tr("Screenshot &now"), &MainWindow::screenshotTimerNow);
    QAction *five = entry(tr("Screenshot in &5 s"), &MainWindow::screenshotTimerFive);
    QAction *ten = entry(tr("Screenshot in 1&0 s"), &MainWindow::screenshotTimerTen);
    pauseAction = entry(tr("&Pause"), &MainWindow::pauseCapture);
    pauseAction->setCheckable(true);
    resumeAction = entry(tr("&Resume"), &MainWindow::resumeCapture);
    resumeAction->setVisible(false);
    QAction *pauseFive = entry(tr("Pause for 5 &min"), &MainWindow::pauseCaptureFive);
    QAction *pauseTen = entry(tr("Pause for 10 m&in"), &MainWindow::pauseCaptureTen);
    const QString onlyScreenshots =
        tr("Stops the screenshots only: your time is still booked to the active task.");
    for (QAction *pausing : {pauseAction, pauseFive, pauseTen})
        pausing->setToolTip(onlyScreenshots);
    quitAction = entry(tr("&Exit"), &MainWindow::quit);

    trayIconMenu = new QMenu;
    trayIconMenu->setToolTipsVisible(true);
    workingOnMenu = new QMenu(tr("&Working on"), trayIconMenu);
    workingOnMenu->setToolTipsVisible(true);
    trayIconMenu->addAction(showAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addMenu(workingOnMenu);
    trayIconMenu->addSeparator();
    trayIconMenu->addActions({now, five, ten});
    trayIconMenu->addSeparator();
    trayIconMenu->addActions({pauseAction, resumeAction, pauseFive, pauseTen});
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(quitAction);
    // Tasks are added, renamed and deleted in the window: read again as the menu opens.
    connect(trayIconMenu, &QMenu::aboutToShow, this, &MainWindow::fillWorkingOnMenu);

    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayIconMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::trayIconClicked);
}

void MainWindow::setTrayIconImage()
{
    trayIcon->setIcon(captureHealth->icon(QIcon(QStringLiteral(":/icons/tolvypit.svg"))));
    QString tip = tr("Brisko Tolvy") + QLatin1Char('\n') + captureHealth->description();
    if (!taskClockText.isEmpty())
        tip += QLatin1Char('\n') + taskClockText;
    trayIcon->setToolTip(tip);
}

void MainWindow::trayIconClicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        showHideWindow();
        return;
    }
    // A StatusNotifierItem host never reports a double-click: there a click does it. Asked at
    // the click, as a panel can register its host after the program started. A
    // double-click there comes as two clicks, and counts once.
    if (reason == QSystemTrayIcon::Trigger &&
        (!lastTrayClick.isValid() ||
         lastTrayClick.elapsed() > QApplication::doubleClickInterval()) &&
        trayIconIsStatusNotifierItem()) {
        lastTrayClick.start();
        showHideWindow();
    }
}

void MainWindow::showHideWindow()
{
    if (isVisible())
        hide();
    else
        bringToFront();
}

void MainWindow::fillWorkingOnMenu()
{
    if (!activeTask)
        return;
    workingOnMenu->clear();
    auto *group = new QActionGroup(workingOnMenu);
    QList<int> tids = activeTask->recent(8);
    if (activeTask->tid() > 0)
        tids.prepend(activeTask->tid());
    for (const int tid : std::as_const(tids)) {
        const std::optional<Storage::NamedTask> named = Storage::ProjectStore::namedTask(tid);
        if (!named)
            continue;
        const QString project = named->project.value_or(QString());
        QString text = project.isEmpty() ? named->title : tr("%1 (%2)").arg(named->title, project);
        // The user's own names, not mnemonics.
        QAction *task = workingOnMenu->addAction(text.replace(QLatin1Char('&'), "&&"));
        task->setCheckable(true);
        task->setChecked(activeTask->holds(tid));
        task->setActionGroup(group);
        connect(task, &QAction::triggered, this, [this, tid] {
            moveActiveTask(tid);
            // Under a StatusNotifierItem host the menu stays exported as it is.
            fillWorkingOnMenu();
        });
    }
    if (!tids.isEmpty())
        workingOnMenu->addSeparator();
    QAction *other = workingOnMenu->addAction(tr("&Other…"));
    other->setToolTip(tr("Choose the task in the window's project tree"));
    connect(other, &QAction::triggered, this, [this] {
        bringToFront();
        menuTree->setFocus(Qt::OtherFocusReason);
    });
}

void MainWindow::trayNotice(const QString &title, const QString &text)
{
    if (trayUsable())
        trayIcon->showMessage(title, text, QSystemTrayIcon::Information, 10000);
}

// Paused already for a while, "Pause" makes the pause open-ended; it never resumes.
void MainWindow::pauseCapture()
{
    captureSwitch->pause();
    showPauseState(); // a checkable "Pause" was unchecked by its trigger
}

void MainWindow::resumeCapture()
{
    captureSwitch->setOn(true);
    showPauseState();
}

void MainWindow::showPauseState()
{
    const bool paused = !captureSwitch->isOn();
    const QDateTime pausedUntil = captureSwitch->pausedUntil();
    const QString until = QLocale().toString(pausedUntil.time(), DisplayText::timeFormat());
    pauseAction->setChecked(paused);
    pauseAction->setText(paused && pausedUntil.isValid() ? tr("&Paused until %1").arg(until)
                                                         : tr("&Pause"));
    resumeAction->setVisible(paused);
    captureHealth->setEnabled(!paused, pausedUntil);
    if (!paused)
        return;
    ui->statusBar->showMessage(
        pausedUntil.isValid()
            ? tr("Paused until %1: no screenshots are taken, and your time is still booked.")
                  .arg(until)
            : tr("Paused: no screenshots are taken, and your time is still booked."));
}

void MainWindow::pauseCaptureFive()
{
    pauseCaptureFor(5);
}

void MainWindow::pauseCaptureTen()
{
    pauseCaptureFor(10);
}

void MainWindow::pauseCaptureFor(int minutes)
{
    captureSwitch->pauseFor(minutes * 60);
    showPauseState();
    const QString until =
        QLocale().toString(captureSwitch->pausedUntil().time(), DisplayText::timeFormat());
    trayNotice(tr("Capture paused"),
               tr("No screenshots will be taken until %1. Your time is still booked.").arg(until));
}

void MainWindow::screenshotTimerNow()
{
    scheduleScreenshot(0);
}

void MainWindow::screenshotTimerFive()
{
    scheduleScreenshot(5);
}

void MainWindow::screenshotTimerTen()
{
    scheduleScreenshot(10);
}

void MainWindow::scheduleScreenshot(int seconds)
{
    QString text;
    if (seconds == 5) {
        text = tr("Taking a screenshot in five seconds. No screenshots will be taken if Brisko "
                  "Tolvy is focused as the top most window.");
    } else if (seconds == 10) {
        text = tr("Taking a screenshot in ten seconds. No screenshots will be taken if Brisko "
                  "Tolvy is focused as the top most window.");
    }
    // "Now" says its outcome once there is one: a balloon before would be in the picture.
    if (!text.isEmpty())
        trayNotice(tr("Taking a screenshot"), text);
    QTimer::singleShot(seconds * 1000, this, [this] { shoot(Capture::Trigger::User); });
}

void MainWindow::on_actionCapture_toggled(bool enabled)
{
    ui->actionCapture->setText(enabled ? tr("&Enabled") : tr("&Enable"));
    if (enabled != captureSwitch->isOn())
        captureSwitch->setOn(enabled);
}

QString MainWindow::captureDeniedText()
{
    return tr("This desktop does not let Brisko Tolvy take screenshots: none are taken. Allow "
              "them in the desktop's privacy settings and start Brisko Tolvy again.");
}

void MainWindow::capturePermissionAnswered(WindowSystem::CapturePermission permission)
{
    if (permission != WindowSystem::CapturePermission::Denied)
        return;
    ui->statusBar->showMessage(captureDeniedText());
    // The tray's capture health says it, with the reason, until captures work again.
    captureHealth->stored(false, captureDeniedText(), QDateTime::currentDateTime());
    if (!captureDeniedNoticed) {
        captureDeniedNoticed = true;
        trayNotice(tr("Screenshots denied"), captureDeniedText());
    }
}

void MainWindow::shootScreen()
{
    shoot(Capture::Trigger::Timer);
}

void MainWindow::shoot(Capture::Trigger trigger, const InstanceReplier &reply)
{
    const bool asked = trigger == Capture::Trigger::User;
    const auto notTaken = [&](const QString &why) {
        if (!asked)
            return;
        if (reply)
            reply({false, tr("No screenshot taken: %1.").arg(why)});
        trayNotice(tr("No screenshot taken"), tr("No screenshot taken: %1.").arg(why));
    };
    // Asking again every 30 s would not change the answer; the desktop keeps it.
    const WindowSystem::CapturePermission permission = windowSystem->capturePermission();
    if (permission != WindowSystem::CapturePermission::Granted) {
        capturePermissionAnswered(permission);
        notTaken(tr("this desktop does not let Brisko Tolvy take screenshots"));
        return;
    }
    Capture::Front front;
    const Capture::Skip skip = Capture::decideNow(*windowSystem, captureSwitch->isOn(),
                                                  Capture::Exclusions::fromPreferences(),
                                                  recorder->threshold(), &front, trigger);
    // Paused, the tray goes on saying so: one the user asks for tells its outcome in a
    // balloon.
    if (!asked || captureSwitch->isOn())
        captureHealth->attempted(skip);
    if (skip == Capture::Skip::PrivateWindowInFront) {
        ui->statusBar->showMessage(activityError.isEmpty()
                                       ? tr("Not captured: a private window is in front")
                                       : activityError);
    }
    if (skip != Capture::Skip::None) {
        qCDebug(lcCapture) << "No capture:"
                           << (skip == Capture::Skip::Disabled   ? "switched off"
                               : skip == Capture::Skip::UserAway ? "the user is away"
                               : skip == Capture::Skip::OwnWindowInFront
                                   ? "our window is in front"
                                   : "a private window is in front");
        notTaken(Capture::reason(skip));
        return;
    }
    if (asked)
        qCDebug(lcCapture) << "Capture asked for by the user";
    // The tray's "Screenshot now" has nobody waiting, but its balloon tells the outcome.
    captureReplies.push_back(asked && !reply ? [](const InstanceReply &) {} : reply);

    Capture::Shot shot;
    shot.window = front.window;
    shot.windowName = front.title;
    // The encodings and the file writes happen on the pipeline's worker; the window goes on.
    capturePipeline->take(*windowSystem, std::move(shot), [this](Capture::Shot &taken) {
        taken.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
        taken.quality = Prefs::readInt(Prefs::ScreenshotQuality, Prefs::ScreenshotQualityDefault);
        taken.blur =
            Prefs::store()
                .value(QLatin1String(Prefs::BlurScreenshots), Prefs::BlurScreenshotsDefault)
                .toBool();
    });
}

void MainWindow::screenshotStored(const Capture::Stored &stored)
{
    // Stored in the order they were taken.
    InstanceReplier reply;
    if (!captureReplies.empty()) {
        reply = std::move(captureReplies.front());
        captureReplies.pop_front();
    }
    if (reply) {
        reply({stored.ok, stored.ok ? tr("Screenshot taken")
                                    : tr("No screenshot taken: %1").arg(stored.error)});
        if (stored.ok)
            trayNotice(tr("Screenshot taken"), tr("It is in the strip of Brisko Tolvy's window."));
        else
            trayNotice(tr("No screenshot taken"), stored.error);
    }
    if (!stored.ok &&
        windowSystem->capturePermission() == WindowSystem::CapturePermission::Denied) {
        capturePermissionAnswered(WindowSystem::CapturePermission::Denied);
        return;
    }
    captureHealth->stored(stored.ok, stored.error, QDateTime::currentDateTime());
    if (diskBudget) {
        diskBudget->added(stored.newImageBytes, stored.newThumbnailBytes);
        diskBudget->enforce(QDateTime::currentSecsSinceEpoch());
    }
    if (!stored.ok) {
        qCWarning(lcApp).noquote() << "Screenshot not stored:" << stored.error;
        ui->statusBar->showMessage(activityError.isEmpty() ? stored.error : activityError);
        return;
    }
    galleryController->screenshotAdded(stored.sid);
    ui->statusBar->showMessage(activityError.isEmpty() ? tr("Screenshot saved.") : activityError);
}

void MainWindow::setUpGallery(Clock &clock)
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
        diskBudget.get(), clock, screenshotDir);
    uploads = std::make_unique<Online::UploadController>(progressBar, this);
    Gallery::GalleryController *gallery = galleryController.get();
    const auto showMessage = [this](const QString &text) { ui->statusBar->showMessage(text); };
    connect(gallery, &Gallery::GalleryController::message, ui->statusBar, showMessage);
    connect(uploads.get(), &Online::UploadController::message, ui->statusBar, showMessage);
    connect(gallery, &Gallery::GalleryController::uploadRequested, uploads.get(),
            &Online::UploadController::upload);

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

void MainWindow::setUpReports(Clock &clock)
{
    corrections = new RecordCorrections(this);
    // Time the recorder has not booked yet is not the user's to correct.
    corrections->setUnbookedFrom([this]() -> std::optional<qint64> {
        const ActivityTracker &tracker = recorder->tracker();
        const qint64 running = tracker.active() ? tracker.begin() : tracker.lastEnd();
        return std::min(running, resume->pendingFrom().value_or(running));
    });
    connect(corrections, &RecordCorrections::failed, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    intervalActions = new IntervalActions(corrections, this);
    connect(corrections, &RecordCorrections::changed, ui->tabWidget,
            &TaskTabWidget::reloadTaskTabs);
    connect(ui->tabWidget, &TaskTabWidget::intervalMenuRequested, this,
            [this](int aid, const QList<int> &selected) {
                std::unique_ptr<QMenu> menu = intervalActions->menu(aid, 0, selected);
                Dialogs::popup(*menu, QCursor::pos());
            });
    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("menuEdit"));
    QAction *undo = corrections->undoStack()->createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = corrections->undoStack()->createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addActions({undo, redo});
    menuBar()->insertMenu(ui->menuSettings->menuAction(), edit);

    // Opened from the menu or the toolbar; once open it stays, beside "All Screenshots".
    timesheetTab = new TimesheetTab(clock, this);
    timesheetTab->hide();
    timesheetTab->setCorrections(corrections);
    connect(timesheetTab, &TimesheetTab::message, ui->statusBar,
            [this](const QString &text) { ui->statusBar->showMessage(text); });
    auto refresh = [this] {
        if (ui->tabWidget->currentWidget() == timesheetTab)
            timesheetTab->refresh();
    };
    connect(recorder, &ActivityRecorder::booked, timesheetTab, refresh);
    connect(corrections, &RecordCorrections::changed, timesheetTab, refresh);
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
    menuBar()->insertMenu(ui->menuHelp->menuAction(), reports);
    ui->mainToolBar->insertAction(ui->actionReload, show);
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

std::optional<RunningInterval> MainWindow::runningInterval() const
{
    const std::optional<ActivityRecorder::Range> running = recorder->running();
    if (!running || recorder->activeTask() <= 0)
        return std::nullopt;
    return RunningInterval{recorder->activeTask(), running->begin, running->end};
}

QList<RunningInterval> MainWindow::keptIntervals() const
{
    QList<RunningInterval> kept;
    for (const ActivityRecorder::Unsaved &interval : recorder->unsaved())
        kept << RunningInterval{interval.tid, interval.range.begin, interval.range.end};
    return kept;
}

void MainWindow::setUpTaskClock(Clock &clock)
{
    taskClockClock = &clock;
    const RunningSource running = [this] {
        QList<RunningInterval> notBooked = keptIntervals();
        if (const std::optional<RunningInterval> interval = runningInterval())
            notBooked << *interval;
        return notBooked;
    };
    timesheetTab->setRunning(running);
    ui->tabWidget->setRunning(running);
    taskClockLabel = new QLabel(this);
    taskClockLabel->setObjectName(QStringLiteral("taskClockLabel"));
    taskClockLabel->setTextFormat(Qt::PlainText);
    taskClockLabel->setToolTip(tr("The task your time is booked to, how long you have been at "
                                  "it, and its time today"));
    ui->statusBar->insertPermanentWidget(0, taskClockLabel);
    const auto changed = [this] { updateTaskClock(true); };
    connect(activeTask, &Projects::ActiveTask::changed, this, changed);
    connect(recorder, &ActivityRecorder::booked, this, changed);
    connect(recorder, &ActivityRecorder::wentAway, this, changed);
    connect(recorder, &ActivityRecorder::absenceReported, this, changed);
    connect(corrections, &RecordCorrections::changed, this, changed);
    updateTaskClock(true);
}

void MainWindow::updateTaskClock(bool recordChanged)
{
    if (!taskClockLabel)
        return;
    // Asked every second, read again only when a minute shown can have moved on: the
    // running interval's, the day's, or the record itself.
    const qint64 nowSecs = taskClockClock->wallMSecs() / 1000;
    const std::optional<RunningInterval> running = runningInterval();
    const std::array<qint64, 3> shown{recorder->activeTask(),
                                      running ? (running->end - running->begin + 30) / 60 : -1,
                                      (nowSecs + 30) / 60};
    if (!recordChanged && shown == taskClockShown)
        return;
    taskClockShown = shown;
    taskClockText = TaskClock::text(TaskClock::read(
        recorder->activeTask(), running, QDateTime::fromSecsSinceEpoch(nowSecs), keptIntervals()));
    taskClockLabel->setText(taskClockText);
    setTrayIconImage();
    // The totals that hold the running interval follow it, minute by minute.
    ui->tabWidget->updateTotals();
    if (!recordChanged && ui->tabWidget->currentWidget() == timesheetTab)
        timesheetTab->refresh();
}

void MainWindow::connectRecord()
{
    // The window the user comes back to gets the keyboard back once the question is
    // answered, as if the question had never been clicked.
    connect(recorder, &ActivityRecorder::absenceReported, this, [this] {
        if (!resume->isVisible())
            frontBeforeQuestion = windowSystem->activeWindow();
    });
    connect(resume, &resumeDialog::answeredSignal, this, [this](bool hadKeyboard) {
        if (hadKeyboard && frontBeforeQuestion)
            windowSystem->activateWindow(frontBeforeQuestion);
        frontBeforeQuestion = 0;
    });
    connect(recorder, &ActivityRecorder::absenceReported, this, &MainWindow::updateResume);
    connect(recorder, &ActivityRecorder::booked, this, [this](int aid) {
        activityError.clear();
        activityStored(aid);
    });
    // "Screenshot saved." stays up only while the user is at the computer; a lost interval
    // stays up, captures included, until one is stored again.
    connect(recorder, &ActivityRecorder::wentAway, this, [this] {
        if (activityError.isEmpty())
            ui->statusBar->clearMessage();
        else
            ui->statusBar->showMessage(activityError);
    });
    connect(recorder, &ActivityRecorder::bookingFailed, this, [this](const QString &text) {
        activityError = text;
        ui->statusBar->showMessage(activityError);
    });
    // Time that is not being saved is said before anything of the screenshots, until it is.
    connect(recorder, &ActivityRecorder::savingChanged, this, [this](const QString &reason) {
        captureHealth->setTimeNotSaved(reason);
        activityError =
            reason.isEmpty() ? QString() : tr("Your time is not being saved: %1").arg(reason);
        ui->statusBar->showMessage(activityError.isEmpty() ? tr("Your time is saved again.")
                                                           : activityError);
        updateTaskClock(true);
    });

    // Every way out books the running interval while the database is still open.
    connect(qApp, &QCoreApplication::aboutToQuit, recorder, &ActivityRecorder::finish);
    // The session may still be cancelled: what ran so far is booked, and the record goes on.
    connect(qApp, &QGuiApplication::commitDataRequest, recorder,
            [this](QSessionManager &) { recorder->bookSoFar(); });
    connect(new SleepNotifier(this), &SleepNotifier::aboutToSleep, recorder,
            &ActivityRecorder::sleepStarting);
    quitSignals = new QuitSignals(this);
    connect(quitSignals, &QuitSignals::quitRequested, this, &MainWindow::quit);
}

void MainWindow::quit()
{
    saveLayout(); // a hidden window keeps the geometry it had
    // A capture on its way still gets its row.
    capturePipeline->finish();
    recorder->finish();
    dbClose();
    // Not quit(): in Qt 6 it first closes every window, and a close with the tray icon
    // shown only hides the window, which would refuse the quit.
    QCoreApplication::exit(0);
}

void MainWindow::on_actionExit_triggered()
{
    quit();
}

void MainWindow::ensureDataDir()
{
    dataDir = Storage::dataDirPath();
    if (QDir(dataDir).exists())
        return;
    if (!Storage::createPrivateDir(dataDir, true))
        qCWarning(lcStorage) << "Failed to create directory." << dataDir;
}

void MainWindow::ensureThumbnailDir()
{
    if (dataDir.isEmpty())
        ensureDataDir();
    thumbnailDir = Storage::subDirPath(dataDir, QStringLiteral("thumbnails"));
    Storage::createPrivateDir(thumbnailDir, false);
}

void MainWindow::ensureScreenshotDir()
{
    if (dataDir.isEmpty())
        ensureDataDir();
    screenshotDir = Storage::subDirPath(dataDir, QStringLiteral("screenshots"));
    Storage::createPrivateDir(screenshotDir, false);
}

bool MainWindow::dbOpen()
{
    const QString path = dataDir + QLatin1String(Storage::DatabaseFileName);
    const Storage::OpenResult result = Storage::openDatabase(db, path);
    if (result.status == Storage::OpenResult::Opened)
        return true;

    const QString text = QString::fromLatin1(Storage::FatalOpenMessage);
    const QString detail =
        result.status == Storage::OpenResult::NotOurs
            ? QStringLiteral("The file %1 is not a Brisko Tolvy database; it was left unchanged. "
                             "(%2)")
                  .arg(QDir::toNativeSeparators(path), result.detail)
            : result.detail;
    qCCritical(lcStorage).noquote() << text << detail;
    // The message box runs an event loop; nothing may fire into a half-built window.
    for (QTimer *timer : findChildren<QTimer *>())
        timer->stop();
    // A desktop user sees no terminal.
    Dialogs::tell(this, QMessageBox::Critical, windowTitle(), text, detail);
    return false;
}

void MainWindow::dbClose()
{
    db.close();
}

int MainWindow::getTaskPid(int tid)
{
    return Storage::ProjectStore::taskPid(tid);
}

void MainWindow::checkForUpdates()
{
    QCoreApplication::processEvents();
    updateManager->startCheck();
}

void MainWindow::activity()
{
    recorder->tick();
    updateTaskClock();
}

void MainWindow::changeTaskResultSlot(int pid, int tid)
{
    Q_UNUSED(pid)
    moveActiveTask(tid);
}

void MainWindow::on_actionCheckUpdate_triggered()
{
    updateManager->startCheck(true);
}

void MainWindow::on_actionPreferences_triggered()
{
    Settings dialog(this);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    dialog.setUsage([this, now](int limitMb) { return diskBudget->usageText(now, limitMb); });
    if (Dialogs::exec(dialog) == QDialog::Accepted) {
        diskBudget->enforce(QDateTime::currentSecsSinceEpoch());
        recorder->reloadThreshold();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->statusBar && event->type() == QEvent::ToolTip && diskBudget)
        ui->statusBar->setToolTip(diskBudget->usageText(QDateTime::currentSecsSinceEpoch()));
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

void MainWindow::projectTreeMenu(const QPoint &point)
{
    Q_UNUSED(point) // the entries act on the current item
    qCDebug(lcApp) << "Project menu tree activated";
    QTreeWidgetItem *item = menuTree->currentItem();
    const int pid = item ? item->data(0, PidRole).toInt() : 0;
    if (pid < 1)
        return;
    QMenu menu;
    menu.setToolTipsVisible(true);
    connect(menu.addAction(tr("Edit Project")), &QAction::triggered, this,
            &MainWindow::editSelectedProject);
    QAction *remove = menu.addAction(tr("Delete Project"));
    connect(remove, &QAction::triggered, this, &MainWindow::deleteSelectedProject);
    if (activeTask->tid() > 0 && activeTask->pid() == pid) {
        remove->setEnabled(false);
        remove->setToolTip(tr("This project holds the active task and cannot be deleted: make "
                              "a task of another project active first."));
    }
    menu.addSeparator();
    connect(menu.addAction(tr("Create new task")), &QAction::triggered, this,
            &MainWindow::createNewTaskSlot);
    Dialogs::popup(menu, QCursor::pos());
}

void MainWindow::on_treeWidget_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    const int pid = item->data(0, PidRole).toInt();
    qCDebug(lcApp) << pid;
    if (pid > 0)
        ui->tabWidget->showTaskTab(pid);
    else
        showTreeRange(item);
}

// A date range filters on one click, as a calendar day does.
void MainWindow::showTreeRange(QTreeWidgetItem *item)
{
    galleryController->showRange(item->data(0, SpanRole).toLongLong(), item->text(0));
}

void MainWindow::runProjectDialog(int pid)
{
    auto *dialog = new Project(this, pid);
    if (pid == -1) {
        dialog->setParent(this);
        dialog->setWindowFlags(Qt::Dialog);
    }
    connect(dialog, &Project::projectItemAdded, menuTree, &MenuTree::addProjectItem);
    // An open tab follows a renamed project.
    connect(dialog, &Project::projectItemAdded, ui->tabWidget, &TaskTabWidget::renameProject);
    if (Dialogs::exec(*dialog) == QDialog::Accepted && !dialog->saveError().isEmpty())
        ui->statusBar->showMessage(tr("The project was not saved: %1").arg(dialog->saveError()));
    dialog->deleteLater();
}

void MainWindow::editSelectedProject()
{
    QTreeWidgetItem *item = menuTree->currentItem();
    const int pid = item ? item->data(0, PidRole).toInt() : 0;
    if (pid > 0)
        runProjectDialog(pid);
}

void MainWindow::on_actionNew_Project_triggered()
{
    runProjectDialog(-1);
}

void MainWindow::deleteSelectedProject()
{
    QTreeWidgetItem *item = menuTree->currentItem();
    const int pid = item ? item->data(0, PidRole).toInt() : 0;
    if (pid < 1)
        return;
    if (activeTask->tid() > 0 && activeTask->pid() == pid) {
        ui->statusBar->showMessage(tr("The project of the active task cannot be deleted."));
        return;
    }
    const Storage::ProjectStore::Contents contents = Storage::ProjectStore::projectContents(pid);
    const QString text =
        tr("Delete the project \"%1\" with its %n task(s)?", nullptr, contents.tasks)
            .arg(contents.name) +
        (contents.intervals == 0
             ? QString()
             : QStringLiteral(" ") + tr("Also deleted: %n recorded interval(s) (%1 h); "
                                        "the screenshots are kept.",
                                        nullptr, contents.intervals)
                                         .arg(tasktab::formatDuration(contents.seconds)));
    if (!Dialogs::askDeletion(this, tr("Delete Project"), text))
        return;
    QString error;
    if (!Storage::ProjectStore::deleteProject(pid, &error)) {
        ui->statusBar->showMessage(tr("The project was not deleted: %1").arg(error));
        return;
    }
    if (tasktab *tab = ui->tabWidget->taskTab(pid))
        ui->tabWidget->closeTaskTab(ui->tabWidget->indexOf(tab));
    menuTree->removeProjectItem(pid);
}

void MainWindow::openTaskDialog(int pid)
{
    auto *dialog = new Task(this, -1, pid);
    connect(dialog, &Task::newTaskSignal, this, &MainWindow::addNewTask);
    connect(dialog, &Task::activateTask, this, &MainWindow::moveActiveTask);
    dialog->setParent(this);
    dialog->setWindowFlags(Qt::Dialog);
    if (Dialogs::exec(*dialog) == QDialog::Accepted && !dialog->saveError().isEmpty())
        ui->statusBar->showMessage(tr("The task was not saved: %1").arg(dialog->saveError()));
    dialog->deleteLater();
}

// From the tree's menu: the task goes to the project that was right-clicked.
void MainWindow::createNewTaskSlot()
{
    QTreeWidgetItem *item = menuTree->currentItem();
    const int pid = item ? item->data(0, PidRole).toInt() : 0;
    openTaskDialog(pid > 0 ? pid : -1);
}

// From the toolbar: the project the user is looking at, the tab in front or the one selected
// in the tree, else the active task's, where a new task most likely belongs.
void MainWindow::on_actionTask_triggered()
{
    int pid = ui->tabWidget->currentPid();
    if (pid < 1) {
        const QList<QTreeWidgetItem *> selected = menuTree->selectedItems();
        if (!selected.isEmpty())
            pid = selected.constFirst()->data(0, PidRole).toInt();
    }
    if (pid < 1 && activeTask->tid() > 0)
        pid = activeTask->pid();
    openTaskDialog(pid > 0 ? pid : -1);
}

void MainWindow::addNewTask(int pid, int tid)
{
    if (tid < 1)
        return;
    if (tasktab *tab = ui->tabWidget->taskTab(pid))
        tab->addTaskItem(tid);
}

void MainWindow::on_tabWidget_tabCloseRequested(int index)
{
    ui->tabWidget->closeTaskTab(index);
}

void MainWindow::setActiveTaskFromTasktabSlot(int tid)
{
    moveActiveTask(tid);
}

bool MainWindow::moveActiveTask(int tid)
{
    QString error;
    if (activeTask->set(tid, &error))
        return true;
    ui->statusBar->showMessage(tr("The task was not made active: %1").arg(error));
    return false;
}

void MainWindow::activityStored(int aid)
{
    if (aid <= 0)
        return;
    const std::optional<Storage::Interval> row = Storage::RecordStore::interval(aid);
    if (!row)
        return;
    // An open tab shows the time as it is booked, not as it was when the tab opened.
    if (tasktab *tab = ui->tabWidget->taskTab(getTaskPid(row->tid)))
        tab->addActivityItem(aid);
}

void MainWindow::taskMovedSlot(int pid, int tid)
{
    if (tasktab *to = ui->tabWidget->taskTab(pid))
        to->addTaskItem(tid);
    // The active task changed project: the marking goes with it.
    if (activeTask->holds(tid))
        activeTask->reloadProject();
}
