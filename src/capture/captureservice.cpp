#include "capture/captureservice.h"

#include "capture/capturehealth.h"
#include "capture/captureswitch.h"
#include "capture/exclusions.h"
#include "capture/housekeeper.h"
#include "capture/pipeline.h"
#include "core/displaytext.h"
#include "core/logging.h"
#include "platform/windowsystem.h"
#include "storage/preferences.h"

#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <QTimer>

#include <climits>

namespace Capture {

CaptureService::CaptureService(WindowSystem &windowSystem, std::function<int()> awayThreshold,
                               const QString &screenshotDir, const QString &thumbnailDir,
                               Housekeeper *housekeeper, QObject *parent)
    : QObject(parent), m_windowSystem(windowSystem), m_awayThreshold(std::move(awayThreshold)),
      m_housekeeper(housekeeper), m_pipeline(new Pipeline(screenshotDir, thumbnailDir, this)),
      m_health(new Health(this)), m_switch(new CaptureSwitch(this)), m_timer(new QTimer(this))
{
    connect(m_pipeline, &Pipeline::stored, this, &CaptureService::storedOne);
    connect(m_switch, &CaptureSwitch::changed, this, &CaptureService::showSwitch);
    connect(m_timer, &QTimer::timeout, this, [this] { shoot(); });
    // One thread, so the attempts are decided in the order they are asked; it stays, with
    // the connection its queries keep.
    m_decider.setMaxThreadCount(1);
    m_decider.setExpiryTimeout(-1);
}

CaptureService::~CaptureService()
{
    m_decider.waitForDone();
}

void CaptureService::start()
{
    // Read once: a changed interval takes effect at the next start. Below one second the
    // timer would spin and fill the disk; above 24 days the milliseconds overflow.
    const int seconds = qBound(
        1, Prefs::readInt(Prefs::ScreenshotSecondsTotal, Prefs::ScreenshotSecondsTotalDefault),
        INT_MAX / 1000);
    m_timer->setInterval(seconds * 1000);
    // While capture is off the timer does not run: it would only find it off.
    if (m_switch->isOn())
        m_timer->start();
    m_started = true;
    shoot();
}

QString CaptureService::deniedText()
{
    return tr("This desktop does not let Brisko Tolvy take screenshots: none are taken. Allow "
              "them in the desktop's privacy settings and start Brisko Tolvy again.");
}

void CaptureService::permissionAnswered(ScreenSource::Permission permission)
{
    if (permission != ScreenSource::Permission::Denied)
        return;
    Q_EMIT message(deniedText());
    // The tray's capture health says it, with the reason, until captures work again.
    m_health->stored(false, deniedText(), QDateTime::currentDateTime());
    if (!m_deniedNoticed) {
        m_deniedNoticed = true;
        Q_EMIT notice(tr("Screenshots denied"), deniedText());
    }
}

void CaptureService::shootIn(int seconds)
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
        Q_EMIT notice(tr("Taking a screenshot"), text);
    QTimer::singleShot(seconds * 1000, this, [this] { shoot(Trigger::User); });
}

void CaptureService::pauseFor(int minutes)
{
    m_switch->pauseFor(minutes * 60);
    const QString until =
        QLocale().toString(m_switch->pausedUntil().time(), DisplayText::timeFormat());
    Q_EMIT notice(
        tr("Capture paused"),
        tr("No screenshots will be taken until %1. Your time is still booked.").arg(until));
}

void CaptureService::finish()
{
    m_finished = true;
    m_timer->stop();
    m_deciding.clear();
    m_pipeline->finish();
}

int CaptureService::inFlight() const
{
    return int(m_deciding.size()) + m_pipeline->inFlight();
}

void CaptureService::showSwitch(bool on, const QDateTime &pausedUntil)
{
    m_health->setEnabled(on, pausedUntil);
    if (on) {
        // A full interval from now: the first capture after a pause is as far off as any.
        if (m_started && !m_finished && !m_timer->isActive())
            m_timer->start();
        return;
    }
    m_timer->stop();
    const QString until = QLocale().toString(pausedUntil.time(), DisplayText::timeFormat());
    Q_EMIT message(
        pausedUntil.isValid()
            ? tr("Paused until %1: no screenshots are taken, and your time is still booked.")
                  .arg(until)
            : tr("Paused: no screenshots are taken, and your time is still booked."));
}

CaptureService::Decision CaptureService::decide(WindowQueries &queries,
                                                const QList<WId> &ownWindows, bool enabled,
                                                int thresholdSeconds, Trigger trigger)
{
    Decision decision;
    if (!enabled && trigger == Trigger::Timer) {
        decision.skip = Skip::Disabled;
        return decision;
    }
    decision.skip = decideNow(queries, ownWindows, enabled, Exclusions::fromPreferences(),
                              thresholdSeconds, &decision.front, trigger);
    if (decision.skip == Skip::None) {
        decision.quality =
            Prefs::readInt(Prefs::ScreenshotQuality, Prefs::ScreenshotQualityDefault);
        decision.blur =
            Prefs::store()
                .value(QLatin1String(Prefs::BlurScreenshots), Prefs::BlurScreenshotsDefault)
                .toBool();
    }
    return decision;
}

void CaptureService::shoot(Trigger trigger, const Outcome &outcome)
{
    // Asking again every 30 s would not change the answer; the desktop keeps it.
    const ScreenSource::Permission permission = m_windowSystem.capturePermission();
    if (permission != ScreenSource::Permission::Granted) {
        permissionAnswered(permission);
        if (trigger == Trigger::User)
            notTaken(outcome, tr("this desktop does not let Brisko Tolvy take screenshots"));
        return;
    }
    if (!m_queriesAsked) {
        m_queriesAsked = true;
        m_queries = m_windowSystem.queriesForAnotherThread();
    }
    const bool enabled = m_switch->isOn();
    const int threshold = m_awayThreshold();
    const QList<WId> ownWindows = m_windowSystem.ownWindows();
    if (!m_queries) {
        decided(trigger, outcome, decide(m_windowSystem, ownWindows, enabled, threshold, trigger));
        return;
    }
    // A server busy with other clients answers in milliseconds each, and an attempt asks
    // several things: the window goes on meanwhile.
    const quint64 attempt = ++m_attempts;
    m_deciding.push_back({attempt, trigger, outcome});
    m_decider.start([this, attempt, ownWindows, enabled, threshold, trigger] {
        const Decision decision = decide(*m_queries, ownWindows, enabled, threshold, trigger);
        QMetaObject::invokeMethod(
            this,
            [this, attempt, decision] {
                // Dropped on the way out.
                if (m_deciding.empty() || m_deciding.front().attempt != attempt)
                    return;
                const Asked asked = std::move(m_deciding.front());
                m_deciding.pop_front();
                decided(asked.trigger, asked.outcome, decision);
            },
            Qt::QueuedConnection);
    });
}

void CaptureService::decided(Trigger trigger, const Outcome &outcome, const Decision &decision)
{
    const bool asked = trigger == Trigger::User;
    const Skip skip = decision.skip;
    // Paused, the tray goes on saying so: one the user asks for tells its outcome in a
    // balloon.
    if (!asked || m_switch->isOn())
        m_health->attempted(skip);
    if (skip == Skip::PrivateWindowInFront)
        Q_EMIT message(tr("Not captured: a private window is in front"));
    if (skip != Skip::None) {
        qCDebug(lcCapture) << "No capture:"
                           << (skip == Skip::Disabled           ? "switched off"
                               : skip == Skip::UserAway         ? "the user is away"
                               : skip == Skip::OwnWindowInFront ? "our window is in front"
                                                                : "a private window is in front");
        if (asked)
            notTaken(outcome, reason(skip));
        return;
    }
    if (asked)
        qCDebug(lcCapture) << "Capture asked for by the user";
    // The tray's "Screenshot now" has nobody waiting, but its balloon tells the outcome.
    m_outcomes.push_back(asked && !outcome ? [](bool, const QString &) {} : outcome);

    Shot shot;
    shot.window = decision.front.window;
    shot.windowName = decision.front.title;
    shot.quality = decision.quality;
    shot.blur = decision.blur;
    // The encodings and the file writes happen on the pipeline's worker; the window goes on.
    m_pipeline->take(m_windowSystem, std::move(shot), [](Shot &taken) {
        taken.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    });
}

void CaptureService::notTaken(const Outcome &outcome, const QString &why)
{
    const QString text = tr("No screenshot taken: %1.").arg(why);
    if (outcome)
        outcome(false, text);
    Q_EMIT notice(tr("No screenshot taken"), text);
}

void CaptureService::storedOne(const Stored &result)
{
    // Stored in the order they were taken.
    Outcome outcome;
    if (!m_outcomes.empty()) {
        outcome = std::move(m_outcomes.front());
        m_outcomes.pop_front();
    }
    if (outcome) {
        outcome(result.ok, result.ok ? tr("Screenshot taken")
                                     : tr("No screenshot taken: %1").arg(result.error));
        if (result.ok)
            Q_EMIT notice(tr("Screenshot taken"),
                          tr("It is in the strip of Brisko Tolvy's window."));
        else
            Q_EMIT notice(tr("No screenshot taken"), result.error);
    }
    if (!result.ok && m_windowSystem.capturePermission() == ScreenSource::Permission::Denied) {
        permissionAnswered(ScreenSource::Permission::Denied);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_health->stored(result.ok, result.error, QDateTime::fromMSecsSinceEpoch(now));
    if (m_housekeeper) {
        m_housekeeper->added(result.filename, result.thumbnailFilename, result.newImageBytes,
                             result.newThumbnailBytes);
    }
    if (!result.ok) {
        qCWarning(lcApp).noquote() << "Screenshot not stored:" << result.error;
        Q_EMIT message(result.error);
        return;
    }
    Q_EMIT stored(result.sid);
    Q_EMIT message(tr("Screenshot saved."));
}

} // namespace Capture
