#include "platform/sleepnotifier.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusError>

SleepNotifier::SleepNotifier(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCDebug(lcPlatform) << "No system bus: sleep is found from the clocks afterwards";
        return;
    }
    if (!bus.connect(QStringLiteral("org.freedesktop.login1"),
                     QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.login1.Manager"),
                     QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)))) {
        qCDebug(lcPlatform) << "No PrepareForSleep from logind:" << bus.lastError().message();
    }
}

void SleepNotifier::prepareForSleep(bool sleeping)
{
    qCDebug(lcPlatform) << (sleeping ? "Going to sleep" : "Woken up");
    if (sleeping)
        Q_EMIT aboutToSleep();
}
