#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

typedef struct _XDisplay Display;

// The X server's IDLETIME counter (the SYNC extension) watched by two alarms at one
// threshold: one fires when the idle time reaches it, the other at the first input after
// that. Between the two nothing wakes the program. On an X connection of its own, so its
// events never wait in the queue of Qt's.
class X11IdleAlarms : public QObject
{
public:
    // Null where the server has no SYNC extension or no IDLETIME counter.
    static std::unique_ptr<X11IdleAlarms> create(const char *displayName);
    ~X11IdleAlarms() override;

    // Alarms at thresholdMSecs from now on; changed is called on this thread at each.
    void watch(qint64 thresholdMSecs, std::function<void()> changed);
    // How many alarms have come since the start.
    int alarmsReceived() const { return m_received; }

private:
    X11IdleAlarms(Display *display, unsigned long counter, int eventBase);
    void readServer();

    Display *m_display;
    unsigned long m_counter;
    int m_eventBase;
    unsigned long m_reached = 0;  // the idle time passes the threshold
    unsigned long m_returned = 0; // and falls below it: input
    std::function<void()> m_changed;
    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};
