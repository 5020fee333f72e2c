#include "platform/x11windowsystem.h"

#include "core/logging.h"
#include "platform/screengrab.h"
#include "platform/x11idlealarms.h"
#include "platform/x11shmgrab.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <QByteArray>

#include <mutex>

namespace {

// Catches the errors of a window that went away between two requests. Xlib's handler is
// process-wide and each thread asks on a connection of its own: the handler is put in once,
// takes the errors of a thread inside a trap and hands on every other.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display) : m_display(display)
    {
        static std::once_flag installed;
        std::call_once(installed, [] { s_previous = XSetErrorHandler(&ErrorTrap::handler); });
        XSync(m_display, False);
        t_failed = false;
        t_trapping = true;
    }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        t_trapping = false;
    }
    bool failed() const
    {
        XSync(m_display, False);
        return t_failed;
    }

private:
    static int handler(Display *display, XErrorEvent *event)
    {
        if (t_trapping) {
            t_failed = true;
            return 0;
        }
        return s_previous ? s_previous(display, event) : 0;
    }
    static inline thread_local bool t_trapping = false;
    static inline thread_local bool t_failed = false;
    static inline int (*s_previous)(Display *, XErrorEvent *) = nullptr;
    Display *m_display;
};

struct Property
{
    Atom type = None;
    int format = 0;
    QByteArray data;
    unsigned long items = 0;
};

Property readProperty(Display *display, Window window, Atom name, Atom wantedType)
{
    Property result;
    unsigned char *data = nullptr;
    unsigned long after = 0;
    const int status =
        XGetWindowProperty(display, window, name, 0, 1 << 16, False, wantedType, &result.type,
                           &result.format, &result.items, &after, &data);
    if (status != Success) {
        result.type = None;
    } else if (data) {
        const int unit = result.format == 32 ? int(sizeof(long)) : result.format / 8;
        result.data = QByteArray(reinterpret_cast<const char *>(data), int(result.items) * unit);
    }
    if (data)
        XFree(data);
    return result;
}

bool hasWmState(Display *display, Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    return readProperty(display, window, wmState, AnyPropertyType).type != None;
}

// The client window at or below top: a reparenting window manager puts frames between
// the root and the client, and only the client carries WM_STATE.
Window findClient(Display *display, Window top)
{
    if (hasWmState(display, top))
        return top;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, top, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = findClient(display, children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

X11Queries::X11Queries(Display *display) : X11Queries(display, false) {}

X11Queries::X11Queries(Display *display, bool owned) : m_display(display), m_owned(owned)
{
    int eventBase = 0, errorBase = 0;
    m_hasScreenSaver = XScreenSaverQueryExtension(m_display, &eventBase, &errorBase);
}

std::unique_ptr<X11Queries> X11Queries::connect(const char *displayName)
{
    Display *display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    return std::unique_ptr<X11Queries>(new X11Queries(display, true));
}

X11Queries::~X11Queries()
{
    if (m_owned)
        XCloseDisplay(m_display);
}

X11WindowSystem::X11WindowSystem(Display *display) : m_display(display), m_queries(display)
{
    m_hasScreenSaver = m_queries.hasScreenSaver();
    if (!m_hasScreenSaver)
        qCWarning(lcPlatform) << "The X server has no MIT-SCREEN-SAVER extension: idle time is 0";
}

X11WindowSystem::~X11WindowSystem() = default;

std::unique_ptr<WindowQueries> X11WindowSystem::queriesForAnotherThread()
{
    // Opened here, once: a connection refused means asking on this thread, never guessing.
    std::unique_ptr<X11Queries> queries = X11Queries::connect(DisplayString(m_display));
    if (!queries)
        qCInfo(lcPlatform) << "No second connection to the X server: the window in front is "
                              "asked for on the window's thread";
    return queries;
}

qint64 X11WindowSystem::idleMilliseconds()
{
    return m_queries.idleMilliseconds();
}

WId X11WindowSystem::activeWindow()
{
    return m_queries.activeWindow();
}

QString X11WindowSystem::windowTitle(WId window)
{
    return m_queries.windowTitle(window);
}

QString X11WindowSystem::windowClass(WId window)
{
    return m_queries.windowClass(window);
}

qint64 X11Queries::idleMilliseconds()
{
    if (!m_hasScreenSaver)
        return 0;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return 0;
    qint64 idle = 0;
    if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
        idle = qint64(info->idle);
    XFree(info);
    return idle;
}

bool X11WindowSystem::watchIdle(qint64 thresholdMSecs, std::function<void()> changed)
{
    // MIT-SCREEN-SAVER's idle time and SYNC's IDLETIME both count from the server's last
    // input event; where either is missing, the caller asks every second.
    if (!m_hasScreenSaver)
        return false;
    if (!m_alarmsTried) {
        m_alarmsTried = true;
        m_alarms = X11IdleAlarms::create(DisplayString(m_display));
        if (!m_alarms)
            qCInfo(lcPlatform) << "The X server has no IDLETIME counter: idle time is asked for";
    }
    if (!m_alarms)
        return false;
    m_alarms->watch(thresholdMSecs, std::move(changed));
    return true;
}

int X11WindowSystem::idleAlarmsReceived() const
{
    return m_alarms ? m_alarms->alarmsReceived() : 0;
}

bool X11Queries::windowManagerRunning()
{
    // The check window names itself while its window manager lives; after a crash the
    // root property can be left pointing at nothing.
    ErrorTrap trap(m_display);
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const Property onRoot = readProperty(m_display, DefaultRootWindow(m_display), check, XA_WINDOW);
    if (onRoot.type != XA_WINDOW || onRoot.format != 32 || onRoot.items < 1)
        return false;
    const Window child = reinterpret_cast<const unsigned long *>(onRoot.data.constData())[0];
    const Property onChild = readProperty(m_display, child, check, XA_WINDOW);
    const bool alive =
        onChild.type == XA_WINDOW && onChild.format == 32 && onChild.items >= 1 &&
        reinterpret_cast<const unsigned long *>(onChild.data.constData())[0] == child;
    return alive && !trap.failed();
}

unsigned long X11Queries::ewmhActiveWindow()
{
    const Atom atom = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    const Property prop = readProperty(m_display, DefaultRootWindow(m_display), atom, XA_WINDOW);
    if (prop.type == XA_WINDOW && prop.format == 32 && prop.items >= 1)
        return reinterpret_cast<const unsigned long *>(prop.data.constData())[0];
    return 0; // nothing activated yet
}

unsigned long X11Queries::focusedClient()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    const Window rootWindow = DefaultRootWindow(m_display);
    // The server's own default, kept while no one sets the focus: the keys go to the
    // window under the pointer, so that one is in front.
    if (focus == PointerRoot) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(m_display, rootWindow, &root, &child, &rootX, &rootY, &x, &y, &mask))
            return 0;
        focus = child;
    }
    if (focus == None || focus == rootWindow)
        return 0;
    // Walk up to the child of the root, then down to the client that window belongs to.
    Window current = focus;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, current, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        current = parent;
    }
    const Window client = findClient(m_display, current);
    return client ? client : current;
}

WId X11Queries::activeWindow()
{
    const bool ewmh = windowManagerRunning();
    ErrorTrap trap(m_display);
    const unsigned long window = ewmh ? ewmhActiveWindow() : focusedClient();
    return trap.failed() ? 0 : WId(window);
}

void X11WindowSystem::activateWindow(WId window)
{
    if (!window)
        return;
    const bool ewmh = m_queries.windowManagerRunning();
    ErrorTrap trap(m_display);
    if (!ewmh) {
        XSetInputFocus(m_display, Window(window), RevertToParent, CurrentTime);
        return;
    }
    // Sent as a pager would: it is the user's own answer that gives the keyboard back, and
    // a window manager's focus-stealing rules must not hold it.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

QString X11Queries::windowTitle(WId window)
{
    if (!window)
        return {};
    ErrorTrap trap(m_display);
    const Atom netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Property net = readProperty(m_display, Window(window), netWmName, utf8);
    if (net.type == utf8 && net.format == 8 && !net.data.isEmpty())
        return QString::fromUtf8(net.data); // malformed bytes become U+FFFD

    QString title;
    XTextProperty text;
    if (XGetWMName(m_display, Window(window), &text) && text.value) {
        if (text.encoding == XA_STRING) {
            title =
                QString::fromLatin1(reinterpret_cast<const char *>(text.value), int(text.nitems));
        } else if (text.encoding == utf8) {
            title = QString::fromUtf8(reinterpret_cast<const char *>(text.value), int(text.nitems));
        } else {
            // COMPOUND_TEXT and the like: let Xlib convert.
            char **list = nullptr;
            int count = 0;
            if (Xutf8TextPropertyToTextList(m_display, &text, &list, &count) >= Success &&
                count > 0 && list) {
                title = QString::fromUtf8(list[0]);
            }
            if (list)
                XFreeStringList(list);
        }
        XFree(text.value);
    }
    return trap.failed() ? QString() : title;
}

QString X11Queries::windowClass(WId window)
{
    if (!window)
        return {};
    ErrorTrap trap(m_display);
    XClassHint hint{nullptr, nullptr};
    QString text;
    if (XGetClassHint(m_display, Window(window), &hint)) {
        text = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "") + QLatin1Char(' ') +
               QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }
    return trap.failed() ? QString() : text.trimmed();
}

QImage X11WindowSystem::grabDesktop()
{
    // The root window is the whole desktop, whatever Qt knows of the monitors. Asked each
    // time: the desktop can be resized while we run.
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_display, DefaultRootWindow(m_display), &root, &x, &y, &width, &height,
                      &border, &depth)) {
        return grabVirtualDesktop();
    }
    return grabVirtualDesktop(QRect(0, 0, int(width), int(height)));
}

void X11WindowSystem::grabDesktopLater(std::function<void(const QImage &)> done)
{
    if (!m_grabberTried) {
        m_grabberTried = true;
        m_grabber = X11ShmGrabber::create(DisplayString(m_display));
        if (!m_grabber)
            qCDebug(lcPlatform) << "No shared-memory grab on this server; grabbing directly";
    }
    if (!m_grabber) {
        done(grabDesktop());
        return;
    }
    m_grabber->grab([this, done = std::move(done)](const QImage &image) {
        done(image.isNull() ? grabDesktop() : image);
    });
}

bool X11WindowSystem::grabsThroughSharedMemory() const
{
    return m_grabber && m_grabber->usable();
}
