#pragma once

#include "platform/windowsystem.h"

#include <QHash>
#include <QList>

// A window system whose answers the test sets.
class FakeWindowSystem : public WindowSystem
{
public:
    qint64 idleMilliseconds() override { return idleMs; }
    WId activeWindow() override { return frontWindow; }
    QString windowTitle(WId window) override { return titles.value(window); }
    QString windowClass(WId window) override { return classes.value(window); }
    void grabDesktopLater(std::function<void(const QImage &)> done) override
    {
        ++grabCount;
        done(desktop);
    }
    void activateWindow(WId window) override { activated << window; }
    // Announced as X11's idle alarms do, when announcesIdle: see setIdle().
    bool watchIdle(qint64 thresholdMSecs, std::function<void()> changed) override
    {
        idleChanged = nullptr;
        if (!announcesIdle)
            return false;
        idleThresholdMs = thresholdMSecs;
        idleChanged = std::move(changed);
        return true;
    }
    // The idle time now ms; where it crosses the threshold watched, either way, that is
    // announced at once.
    void setIdle(qint64 ms)
    {
        const bool wasPast = idleMs >= idleThresholdMs;
        idleMs = ms;
        if (idleChanged && wasPast != (idleMs >= idleThresholdMs))
            idleChanged();
    }

    qint64 idleMs = 0;
    WId frontWindow = 0;
    QHash<WId, QString> titles;
    QHash<WId, QString> classes;
    QImage desktop;
    int grabCount = 0;
    QList<WId> activated;
    bool announcesIdle = false;
    qint64 idleThresholdMs = 0;
    std::function<void()> idleChanged;
};
