#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/logging.h"
#include "platform/windowsystem.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"
#include "storage/sqlerror.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent, std::unique_ptr<WindowSystem> windowSystemBackend)
    : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    windowSystem = windowSystemBackend ? std::move(windowSystemBackend) : createWindowSystem();

    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ui->toolBar->hide();

    // Read once: a changed interval takes effect at the next start. Below one second the
    // timer would spin and fill the disk.
    const int captureSeconds = qMax(
        1, Prefs::readInt(Prefs::ScreenshotSecondsTotal, Prefs::ScreenshotSecondsTotalDefault));

    auto *captureTimer = new QTimer(this);
    captureTimer->start(captureSeconds * 1000);
    connect(captureTimer, &QTimer::timeout, this, &MainWindow::shootScreen);

    auto *activityTimer = new QTimer(this);
    activityTimer->start(1000);
    connect(activityTimer, &QTimer::timeout, this, &MainWindow::activity);

    activityBegin = QDateTime::currentMSecsSinceEpoch() / 1000;

    auto *updateTimer = new QTimer(this);
    updateTimer->start(86400000);
    connect(updateTimer, &QTimer::timeout, this, &MainWindow::checkForUpdates);

    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                   QLatin1String(QSqlDatabase::defaultConnection));

    ensureDataDir();
    ensureThumbnailDir();
    ensureScreenshotDir();

    if (!dbOpen())
        return;

    ui->actionPrevPage->setEnabled(false);

    pageSize = 1000;
    pageCounter = 0;
    loadScreenshots(0, 0, 0);

    ui->listView->setDragEnabled(true);

    // The tray icon and its menu come here.

    auto *snapMenu = new QMenu(this);
    QAction *afterFive = snapMenu->addAction(QStringLiteral("After 5 seconds"));
    connect(afterFive, &QAction::triggered, this, &MainWindow::screenshotTimerFive);
    QAction *afterTen = snapMenu->addAction(QStringLiteral("After 10 seconds"));
    connect(afterTen, &QAction::triggered, this, &MainWindow::screenshotTimerTen);
    ui->actionSnap->setMenu(snapMenu);

    // The project tree goes here, above the calendar.

    shootScreen();

    // The resume dialog is made here.

    activeTaskTid = getActiveTaskTid();
    // The resume dialog preselects the active task and the tree marks its project here.

    progressBar = new QProgressBar();
    progressBar->setMaximumWidth(160);
    ui->statusBar->addPermanentWidget(progressBar, 1);
    progressBar->setValue(100);
    progressBar->setVisible(true);

    ui->mainSplitter->setSizes({150, 800});

    ui->listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->listView, &QWidget::customContextMenuRequested, this, &MainWindow::itemMenu);
    connect(ui->calendarWidget, &QCalendarWidget::clicked, this, &MainWindow::changeDateRange);

    // The update manager is made and asked for a first check here.

    m_startedUp = true;
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // With no tray icon to come back from, closing the window ends the program.
    event->accept();
    quit();
}

void MainWindow::quit()
{
    dbClose();
    QCoreApplication::quit();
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

    const QString text = result.status == Storage::OpenResult::NotOurs
                             ? QStringLiteral("The file %1 is not a Brisko Tolvy database and was "
                                              "left unchanged, can not continue.")
                                   .arg(QDir::toNativeSeparators(path))
                             : QString::fromLatin1(Storage::FatalOpenMessage);
    qCCritical(lcStorage).noquote() << text << result.detail;
    // A desktop user sees no terminal.
    QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok);
    box.setInformativeText(result.detail);
    box.exec();
    return false;
}

void MainWindow::dbClose()
{
    db.close();
}

void MainWindow::dbEmpty()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM screenshots WHERE 1"));
    Storage::execQuery(query);
    loadScreenshots();
}

int MainWindow::getActiveTaskTid()
{
    return Storage::activeTaskTid();
}

int MainWindow::getTaskPid(int tid)
{
    return Storage::taskPid(tid);
}

int MainWindow::screenshotCount()
{
    return Storage::screenshotCount();
}

void MainWindow::checkForUpdates()
{
    QCoreApplication::processEvents();
}

void MainWindow::shootScreen() {}
void MainWindow::activity() {}
void MainWindow::screenshotTimerFive() {}
void MainWindow::screenshotTimerTen() {}
void MainWindow::loadScreenshots(int, qint64, qint64) {}
void MainWindow::changeDateRange(const QDate &) {}
void MainWindow::itemMenu(const QPoint &) {}
