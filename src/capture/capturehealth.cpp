#include "capture/capturehealth.h"

#include "core/displaytext.h"

#include <QLocale>
#include <QPainter>
#include <QPixmap>

namespace Capture {

void Health::attempted(Skip skip)
{
    switch (skip) {
    case Skip::Disabled:
        set(State::Paused);
        break;
    case Skip::PrivateWindowInFront:
        set(State::Blocked);
        break;
    case Skip::OwnWindowInFront:
    case Skip::UserAway:
        // Nothing is wrong; a failure stays until a capture is stored again.
        if (m_state != State::Failing)
            set(State::Capturing);
        break;
    case Skip::None:
        break;
    }
}

void Health::setEnabled(bool enabled, const QDateTime &until)
{
    const bool newEnd = !enabled && m_state == State::Paused && until != m_pausedUntil;
    m_pausedUntil = enabled ? QDateTime() : until;
    if (!enabled)
        set(State::Paused);
    else if (m_state == State::Paused)
        set(State::Capturing);
    // Another end of the same pause changes only the description.
    if (newEnd)
        Q_EMIT changed(state());
}

void Health::stored(bool ok, const QString &error, const QDateTime &when)
{
    if (!ok) {
        m_lastError = error;
        m_lastErrorAt = when;
    }
    // One the user asked for while paused: the timer's captures are still off.
    if (ok && m_state == State::Paused)
        return;
    // A failure's reason changes the description even when the state stays.
    const bool again = !ok && m_state == State::Failing;
    set(ok ? State::Capturing : State::Failing);
    if (again)
        Q_EMIT changed(state());
}

void Health::setTimeNotSaved(const QString &reason)
{
    if (reason == m_timeNotSaved)
        return;
    m_timeNotSaved = reason;
    Q_EMIT changed(state());
}

void Health::set(State state)
{
    if (state == m_state)
        return;
    const State before = this->state();
    m_state = state;
    // Behind a record that is not saved the captures' state changes only the description.
    if (this->state() != before || !m_timeNotSaved.isEmpty())
        Q_EMIT changed(this->state());
}

QString Health::description() const
{
    QString text;
    if (!m_timeNotSaved.isEmpty())
        text = tr("Your time is not being saved: %1").arg(m_timeNotSaved) + QLatin1Char('\n');
    switch (m_state) {
    case State::Capturing:
        text += tr("Capturing screenshots");
        break;
    case State::Paused:
        text += m_pausedUntil.isValid()
                    ? tr("Paused until %1")
                          .arg(QLocale().toString(m_pausedUntil.time(), DisplayText::timeFormat()))
                    : tr("Capturing is paused");
        break;
    case State::Blocked:
        text += tr("Not captured: a private window is in front");
        break;
    case State::Failing:
        text += tr("Screenshots are failing");
        break;
    case State::TimeNotSaved:
        break;
    }
    if (!m_lastError.isEmpty()) {
        text += QLatin1Char('\n') +
                tr("Last failure at %1: %2")
                    .arg(QLocale().toString(m_lastErrorAt.time(), DisplayText::timeFormat()),
                         m_lastError);
    }
    return text;
}

QIcon Health::icon(const QIcon &base) const
{
    const State shown = state();
    if (shown == State::Capturing)
        return base;
    // Paused grey, blocked orange, failing red: told apart at a glance, also in a small tray.
    // Time not saved is failing's mark: the worst there is.
    const QColor colour = shown == State::Paused    ? QColor(0x70, 0x70, 0x70)
                          : shown == State::Blocked ? QColor(0xe0, 0x80, 0x00)
                                                    : QColor(0xd0, 0x10, 0x10);
    QIcon marked;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = base.pixmap(side, side);
        pixmap.setDevicePixelRatio(1);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal d = side * 0.6;
        const QRectF badge(side - d, side - d, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(badge);
        painter.setBrush(Qt::white);
        const qreal u = d / 8;
        if (shown == State::Paused) {
            painter.drawRect(QRectF(badge.left() + 2.5 * u, badge.top() + 2 * u, u, 4 * u));
            painter.drawRect(QRectF(badge.left() + 4.5 * u, badge.top() + 2 * u, u, 4 * u));
        } else if (shown == State::Blocked) {
            painter.drawRect(QRectF(badge.left() + 2 * u, badge.top() + 3.4 * u, 4 * u, 1.2 * u));
        } else {
            painter.drawRect(QRectF(badge.left() + 3.4 * u, badge.top() + 1.6 * u, 1.2 * u, 3 * u));
            painter.drawRect(
                QRectF(badge.left() + 3.4 * u, badge.top() + 5.2 * u, 1.2 * u, 1.2 * u));
        }
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

} // namespace Capture
