#include "platform/trayhost.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

bool trayIconIsStatusNotifierItem()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierWatcher"),
                      QStringLiteral("RegisteredStatusNotifierItems")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Qt registers the item from a connection of its own: known by the process behind it.
    const QStringList items =
        reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    for (const QString &item : items) {
        const QString service = item.section(QLatin1Char('/'), 0, 0);
        if (bus.interface()->servicePid(service).value() == QCoreApplication::applicationPid())
            return true;
    }
    return false;
}
