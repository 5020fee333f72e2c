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

    qint64 idleMs = 0;
    WId frontWindow = 0;
    QHash<WId, QString> titles;
    QHash<WId, QString> classes;
    QImage desktop;
    int grabCount = 0;
    QList<WId> activated;
};
