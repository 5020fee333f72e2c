#pragma once

#include "capture/capture.h"

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QString>

namespace Capture {

// Whether captures are being taken, as the tray shows it: a program that silently records
// nothing for hours is the worst fault of its kind. Follows each attempt and its outcome.
class Health : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Capturing,
        Paused,  // the capture switch is off
        Blocked, // a window of the exclusion list is in front
        Failing, // the last capture could not be stored
    };

    explicit Health(QObject *parent = nullptr) : QObject(parent) {}

    // An attempt and what it decided; Skip::None is told again by stored().
    void attempted(Skip skip);
    // The capture switch, at the moment it is switched.
    void setEnabled(bool enabled);
    // The outcome of a capture that was taken.
    void stored(bool ok, const QString &error, const QDateTime &when);

    State state() const { return m_state; }
    // The state in words, with the last failure's time and reason when there was one.
    QString description() const;
    // base with a mark of the state in its corner; base itself while capturing.
    QIcon icon(const QIcon &base) const;

Q_SIGNALS:
    void changed(Capture::Health::State state);

private:
    void set(State state);

    State m_state = State::Capturing;
    QString m_lastError;
    QDateTime m_lastErrorAt;
};

} // namespace Capture
