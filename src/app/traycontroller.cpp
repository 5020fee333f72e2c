#include "app/traycontroller.h"

#include "capture/capturehealth.h"
#include "capture/captureservice.h"
#include "capture/captureswitch.h"
#include "core/displaytext.h"
#include "core/logging.h"
#include "platform/trayhost.h"
#include "projects/activetask.h"
#include "storage/projectstore.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLocale>
#include <QMenu>

TrayController::TrayController(Capture::CaptureService &capture,
                               const Projects::ActiveTask &activeTask, QObject *parent)
    : QObject(parent), m_capture(capture), m_activeTask(activeTask)
{
    auto entry = [this](const QString &text, auto &&act) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, act);
        return action;
    };
    // Shown restored: a window hidden while minimised would otherwise come back as an icon.
    QAction *show = entry(tr("&Show"), [this] { Q_EMIT showRequested(); });
    QAction *now = entry(tr("Screenshot &now"), [this] { m_capture.shootIn(0); });
    QAction *five = entry(tr("Screenshot in &5 s"), [this] { m_capture.shootIn(5); });
    QAction *ten = entry(tr("Screenshot in 1&0 s"), [this] { m_capture.shootIn(10); });
    // Paused already for a while, "Pause" makes the pause open-ended; it never resumes.
    m_pause = entry(tr("&Pause"), [this] {
        m_capture.captureSwitch().pause();
        showPauseState(); // its trigger unchecked it
    });
    m_pause->setCheckable(true);
    m_resume = entry(tr("&Resume"), [this] { m_capture.captureSwitch().setOn(true); });
    m_resume->setVisible(false);
    QAction *pauseFive = entry(tr("Pause for 5 &min"), [this] { m_capture.pauseFor(5); });
    QAction *pauseTen = entry(tr("Pause for 10 m&in"), [this] { m_capture.pauseFor(10); });
    const QString onlyScreenshots =
        tr("Stops the screenshots only: your time is still booked to the active task.");
    for (QAction *pausing : {m_pause, pauseFive, pauseTen})
        pausing->setToolTip(onlyScreenshots);
    QAction *quit = entry(tr("&Exit"), [this] { Q_EMIT quitRequested(); });

    m_menu = std::make_unique<QMenu>();
    m_menu->setToolTipsVisible(true);
    m_workingOn = new QMenu(tr("&Working on"), m_menu.get());
    m_workingOn->setToolTipsVisible(true);
    m_menu->addAction(show);
    m_menu->addSeparator();
    m_menu->addMenu(m_workingOn);
    m_menu->addSeparator();
    m_menu->addActions({now, five, ten});
    m_menu->addSeparator();
    m_menu->addActions({m_pause, m_resume, pauseFive, pauseTen});
    m_menu->addSeparator();
    m_menu->addAction(quit);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayController::fillWorkingOnMenu);

    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayController::clicked);

    connect(&capture.captureSwitch(), &Capture::CaptureSwitch::changed, this,
            &TrayController::showPauseState);
    Capture::Health &health = capture.health();
    connect(&health, &Capture::Health::changed, this, &TrayController::showHealth);
    connect(&health, &Capture::Health::changed, this,
            [&health] { qCDebug(lcApp).noquote() << "Tray:" << health.description(); });
    connect(&activeTask, &Projects::ActiveTask::changed, this, &TrayController::fillWorkingOnMenu);
    showHealth();
    showPauseState();
    fillWorkingOnMenu();
    m_icon->setVisible(true);
}

// The icon goes before the menu it shows.
TrayController::~TrayController()
{
    delete m_icon;
}

bool TrayController::usable() const
{
    return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::notice(const QString &title, const QString &text)
{
    if (usable())
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, 10000);
}

void TrayController::setClockText(const QString &text)
{
    if (text == m_clockText)
        return;
    m_clockText = text;
    showHealth();
}

void TrayController::showHealth()
{
    const Capture::Health &health = m_capture.health();
    m_icon->setIcon(health.icon(QIcon(QStringLiteral(":/icons/tolvypit.svg"))));
    QString tip = tr("Brisko Tolvy") + QLatin1Char('\n') + health.description();
    if (!m_clockText.isEmpty())
        tip += QLatin1Char('\n') + m_clockText;
    m_icon->setToolTip(tip);
}

void TrayController::clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        Q_EMIT toggleRequested();
        return;
    }
    // A StatusNotifierItem host never reports a double-click: there a click does it. Asked at
    // the click, as a panel can register its host after the program started. A
    // double-click there comes as two clicks, and counts once.
    if (reason == QSystemTrayIcon::Trigger &&
        (!m_lastClick.isValid() || m_lastClick.elapsed() > QApplication::doubleClickInterval()) &&
        trayIconIsStatusNotifierItem()) {
        m_lastClick.start();
        Q_EMIT toggleRequested();
    }
}

void TrayController::showPauseState()
{
    const Capture::CaptureSwitch &captureSwitch = m_capture.captureSwitch();
    const bool paused = !captureSwitch.isOn();
    const QDateTime pausedUntil = captureSwitch.pausedUntil();
    const QString until = QLocale().toString(pausedUntil.time(), DisplayText::timeFormat());
    m_pause->setChecked(paused);
    m_pause->setText(paused && pausedUntil.isValid() ? tr("&Paused until %1").arg(until)
                                                     : tr("&Pause"));
    m_resume->setVisible(paused);
}

void TrayController::fillWorkingOnMenu()
{
    m_workingOn->clear();
    auto *group = new QActionGroup(m_workingOn);
    QList<int> tids = m_activeTask.recent(8);
    if (m_activeTask.tid() > 0)
        tids.prepend(m_activeTask.tid());
    for (const int tid : std::as_const(tids)) {
        const std::optional<Storage::NamedTask> named = Storage::ProjectStore::namedTask(tid);
        if (!named)
            continue;
        const QString project = named->project.value_or(QString());
        QString text = project.isEmpty() ? named->title : tr("%1 (%2)").arg(named->title, project);
        // The user's own names, not mnemonics.
        QAction *task = m_workingOn->addAction(text.replace(QLatin1Char('&'), "&&"));
        task->setCheckable(true);
        task->setChecked(m_activeTask.holds(tid));
        task->setActionGroup(group);
        connect(task, &QAction::triggered, this, [this, tid] {
            Q_EMIT taskChosen(tid);
            // Under a StatusNotifierItem host the menu stays exported as it is.
            fillWorkingOnMenu();
        });
    }
    if (!tids.isEmpty())
        m_workingOn->addSeparator();
    QAction *other = m_workingOn->addAction(tr("&Other…"));
    other->setToolTip(tr("Choose the task in the window's project tree"));
    connect(other, &QAction::triggered, this, [this] { Q_EMIT otherTaskRequested(); });
}
