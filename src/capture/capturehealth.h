#pragma once

#include "capture/capture.h"

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QString>

namespace Capture {

// Whether captures are being taken, as the tray shows it: a program that silently records
// nothing for hours is the worst fault of its kind. Follows each attempt and its outcome,
// and, before all of it, whether the time at the computer is being saved.
class Health : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Capturing,
        Paused,       // the capture switch is off
        Blocked,      // a window of the exclusion list is in front
        Failing,      // the last capture could not be stored
        TimeNotSaved, // the record of the time cannot be written, whatever the captures do
    };

    explicit Health(QObject *parent = nullptr) : QObject(parent) {}

    // An attempt and what it decided; Skip::None is told again by stored().
    void attempted(Skip skip);
    // The capture switch, at the moment it is switched. until: the end of a timed pause;
    // invalid for a pause without one.
    void setEnabled(bool enabled, const QDateTime &until = {});
    // The outcome of a capture that was taken.
    void stored(bool ok, const QString &error, const QDateTime &when);
    // Why the time at the computer is not being saved ("the disk is full"); empty once it is.
    void setTimeNotSaved(const QString &reason);

    State state() const { return m_timeNotSaved.isEmpty() ? m_state : State::TimeNotSaved; }
    // The state in words, with the last failure's time and reason when there was one.
    QString description() const;
    // base with a mark of the state in its corner; base itself while capturing.
    QIcon icon(const QIcon &base) const;

Q_SIGNALS:
    void changed(Capture::Health::State state);

private:
    void set(State state);

    State m_state = State::Capturing; // of the captures alone
    QString m_timeNotSaved;
    QString m_lastError;
    QDateTime m_lastErrorAt;
    QDateTime m_pausedUntil;
};

} // namespace Capture
