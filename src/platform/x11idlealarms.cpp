#include "platform/x11idlealarms.h"

#include "core/logging.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <cstring>

std::unique_ptr<X11IdleAlarms> X11IdleAlarms::create(const char *displayName)
{
    Display *display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    XSyncCounter idle = None;
    if (XSyncQueryExtension(display, &eventBase, &errorBase) &&
        XSyncInitialize(display, &major, &minor)) {
        int count = 0;
        XSyncSystemCounter *counters = XSyncListSystemCounters(display, &count);
        for (int i = 0; i < count && counters; ++i) {
            if (std::strcmp(counters[i].name, "IDLETIME") == 0)
                idle = counters[i].counter;
        }
        if (counters)
            XSyncFreeSystemCounterList(counters);
    }
    if (idle == None) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<X11IdleAlarms>(new X11IdleAlarms(display, idle, eventBase));
}

X11IdleAlarms::X11IdleAlarms(Display *display, unsigned long counter, int eventBase)
    : m_display(display), m_counter(counter), m_eventBase(eventBase)
{
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readServer(); });
}

X11IdleAlarms::~X11IdleAlarms()
{
    delete m_notifier;
    // Closing the connection destroys its alarms in the server.
    XCloseDisplay(m_display);
}

void X11IdleAlarms::watch(qint64 thresholdMSecs, std::function<void()> changed)
{
    m_changed = std::move(changed);
    const qint64 threshold = qMax<qint64>(1, thresholdMSecs);
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = m_counter;
    attributes.trigger.value_type = XSyncAbsolute;
    // A delta of 0 keeps a transition alarm armed after it fires, for the next one.
    XSyncIntToValue(&attributes.delta, 0);
    attributes.events = True;
    const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType |
                               XSyncCADelta | XSyncCAEvents;
    // Reached: from below the threshold to at or above it. Returned: from at or above it to
    // below, which only input does.
    const std::pair<unsigned long *, std::pair<XSyncTestType, qint64>> alarms[] = {
        {&m_reached, {XSyncPositiveTransition, threshold}},
        {&m_returned, {XSyncNegativeTransition, threshold - 1}},
    };
    for (const auto &[alarm, trigger] : alarms) {
        attributes.trigger.test_type = trigger.first;
        XSyncIntsToValue(&attributes.trigger.wait_value,
                         (unsigned int)(trigger.second & 0xffffffff), int(trigger.second >> 32));
        if (*alarm)
            XSyncChangeAlarm(m_display, *alarm, mask, &attributes);
        else
            *alarm = XSyncCreateAlarm(m_display, mask, &attributes);
    }
    XFlush(m_display);
    // What came meanwhile is in Xlib's queue, where the notifier cannot see it.
    readServer();
}

void X11IdleAlarms::readServer()
{
    bool alarmed = false;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_eventBase + XSyncAlarmNotify)
            continue;
        const auto *notify = reinterpret_cast<const XSyncAlarmNotifyEvent *>(&event);
        if (notify->alarm == m_reached || notify->alarm == m_returned) {
            ++m_received;
            alarmed = true;
        }
    }
    // One look at the record answers every alarm read at once.
    if (alarmed && m_changed)
        m_changed();
}
