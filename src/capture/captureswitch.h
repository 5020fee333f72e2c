#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

namespace Capture {

// Whether screenshots are taken: on, or paused until a time or until further notice. The
// one owner of that state; the toolbar's "Enabled", the tray's Pause and Resume, the
// command line and the capture timer ask it or tell it. Pausing stops screenshots only:
// the time is booked all the same.
class CaptureSwitch : public QObject
{
    Q_OBJECT

public:
    explicit CaptureSwitch(QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    // The end of a timed pause; invalid when on, or paused with no end.
    QDateTime pausedUntil() const { return m_until; }

    // On or off by hand: a timed pause has nothing left to end.
    void setOn(bool on);
    // Paused with no end, also during a timed pause.
    void pause();
    // Paused until seconds from now, then on again by itself.
    void pauseFor(int seconds);

Q_SIGNALS:
    void changed(bool on, const QDateTime &pausedUntil);

private:
    void set(bool on, const QDateTime &until);

    bool m_on = true;
    QDateTime m_until;
    QTimer *m_resume;
};

} // namespace Capture
