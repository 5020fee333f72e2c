#pragma once

#include "platform/screensource.h"

#include <QImage>
#include <QString>
#include <QWindow>

#include <functional>
#include <memory>

// What an attempt to capture asks before its grab: whether the user is there, and which
// window is in front.
class WindowQueries
{
public:
    virtual ~WindowQueries();

    // Milliseconds since the user's last keyboard or mouse input.
    virtual qint64 idleMilliseconds() = 0;
    // Native handle of the window in front; 0 when there is none.
    virtual WId activeWindow() = 0;
    // Title of a window; empty when it has none or has gone.
    virtual QString windowTitle(WId window) = 0;
    // Its class (X11's WM_CLASS, instance and class with a space between); empty where the
    // window system has none.
    virtual QString windowClass(WId window);
};

// What the program needs from the window system. One backend per platform, chosen at
// build time; tests use a fake of their own.
class WindowSystem : public WindowQueries
{
public:
    ~WindowSystem() override;

    // The queries on a connection of their own, for one other thread to ask: a busy
    // server then holds up no window. Null where the backend cannot; this object is then
    // asked, on its own thread.
    virtual std::unique_ptr<WindowQueries> queriesForAnotherThread();
    // Where the window system itself tells when the idle time reaches thresholdMSecs and
    // when input comes after that, changed is called then, on this thread, and the answer
    // is true: nobody needs to ask every second. False where it cannot; the caller asks.
    // A later call replaces the threshold and changed.
    virtual bool watchIdle(qint64 thresholdMSecs, std::function<void()> changed);
    // The program's windows that the window system knows, as activeWindow() names them;
    // none is made. By default their native handles.
    virtual QList<WId> ownWindows();
    // The whole virtual desktop, every screen, handed to done on this thread in the order
    // asked; null when it cannot be grabbed. A backend whose server copies the picture
    // while the program goes on answers later.
    virtual void grabDesktopLater(std::function<void(const QImage &)> done) = 0;
    // Hands the keyboard back to window, for the user, as a click on it would; does
    // nothing where the window system has no such request.
    virtual void activateWindow(WId window);

    using CapturePermission = ScreenSource::Permission;
    virtual CapturePermission capturePermission() const { return CapturePermission::Granted; }
    virtual void askCapturePermission(std::function<void(CapturePermission)> answered);
};

// The backend for the platform the program runs on, or the inert fallback.
std::unique_ptr<WindowSystem> createWindowSystem();

// Used where no real backend works (Wayland without XWayland, offscreen): it reports
// no idle time, no window and no picture, and says so once.
class NullWindowSystem : public WindowSystem
{
public:
    explicit NullWindowSystem(const QString &reason);
    qint64 idleMilliseconds() override { return 0; }
    // The idle time never changes: there is nothing to ask about.
    bool watchIdle(qint64, std::function<void()>) override { return true; }
    WId activeWindow() override { return 0; }
    QString windowTitle(WId) override { return {}; }
    void grabDesktopLater(std::function<void(const QImage &)> done) override { done({}); }
};
