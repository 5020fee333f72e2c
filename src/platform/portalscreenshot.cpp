#include "platform/portalscreenshot.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QUrl>

namespace {
const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Request = QStringLiteral("org.freedesktop.portal.Request");
// The portal's answers: 0 done, 1 the user said no, 2 anything else (GNOME: a refusal kept
// in the permission store).
constexpr uint Success = 0;
constexpr uint Cancelled = 1;

// Where the portal keeps its answer for us: the application id it takes from our systemd
// scope, "" for a program started outside one.
QString portalAppId()
{
    QFile cgroup(QStringLiteral("/proc/self/cgroup"));
    if (!cgroup.open(QIODevice::ReadOnly))
        return {};
    const QString unit =
        QString::fromUtf8(cgroup.readAll()).trimmed().section(QLatin1Char('/'), -1);
    // app[-<launcher>]-<id>-<random>.scope or app[-<launcher>]-<id>[@<random>].service
    if (!unit.startsWith(QLatin1String("app-")))
        return {};
    QString name = unit.section(QLatin1Char('.'), 0, -2);
    if (unit.endsWith(QLatin1String(".scope")))
        name = name.section(QLatin1Char('-'), 0, -2);
    name = name.section(QLatin1Char('@'), 0, 0);
    return name.section(QLatin1Char('-'), -1);
}

ScreenSource::Permission storedPermission()
{
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lookup, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ScreenSource::Permission::Unknown;
    // a{sas}: application id -> its answers
    QMap<QString, QStringList> table;
    reply.arguments().first().value<QDBusArgument>() >> table;
    const QStringList answers = table.value(portalAppId());
    if (answers.contains(QLatin1String("yes")))
        return ScreenSource::Permission::Granted;
    if (answers.contains(QLatin1String("no")))
        return ScreenSource::Permission::Denied;
    return ScreenSource::Permission::Unknown;
}

} // namespace

std::unique_ptr<PortalScreenshot> PortalScreenshot::create()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    const QStringList activatable = bus.interface()->activatableServiceNames();
    if (!bus.interface()->isServiceRegistered(Service) && !activatable.contains(Service))
        return nullptr;
    // The portal answers only for the interfaces a desktop's backend gives it.
    QDBusMessage version = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    version << QStringLiteral("org.freedesktop.portal.Screenshot") << QStringLiteral("version");
    const QDBusMessage reply = bus.call(version, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return nullptr;
    std::unique_ptr<PortalScreenshot> portal(new PortalScreenshot);
    portal->m_permission = storedPermission();
    return portal;
}

PortalScreenshot::~PortalScreenshot() = default;

void PortalScreenshot::grab(std::function<void(const QImage &)> done)
{
    if (m_permission != Permission::Granted) {
        done(QImage());
        return;
    }
    request(std::move(done));
}

void PortalScreenshot::askPermission(std::function<void(Permission)> answered)
{
    request([this, answered = std::move(answered)](const QImage &) { answered(m_permission); });
}

void PortalScreenshot::request(std::function<void(const QImage &)> done)
{
    m_waiting.push_back(std::move(done));
    if (!m_sent)
        sendNext();
}

void PortalScreenshot::listen(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_path.isEmpty())
        bus.disconnect(Service, m_path, Request, QStringLiteral("Response"), this,
                       SLOT(response(uint, QVariantMap)));
    m_path = path;
    bus.connect(Service, m_path, Request, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
}

void PortalScreenshot::sendNext()
{
    if (m_waiting.empty())
        return;
    m_sent = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listened to before asking: the answer can come before the call returns.
    const QString token =
        QStringLiteral("brisko_tolvy_%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_token);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen(DesktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QDBusMessage call = QDBusMessage::createMethodCall(
        Service, DesktopPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false}};
    // The user may take long over the question.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, -1), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            qCWarning(lcPlatform).noquote()
                << "The screenshot portal refused the request:" << reply.error().message();
            answer(QImage());
        } else if (reply.value().path() != m_path) {
            listen(reply.value().path()); // an older portal names the request itself
        }
    });
}

void PortalScreenshot::response(uint code, const QVariantMap &results)
{
    QImage image;
    if (code == Success) {
        m_permission = Permission::Granted;
        const QString file = QUrl(results.value(QStringLiteral("uri")).toString()).toLocalFile();
        qCDebug(lcPlatform) << "The screenshot portal answered with" << file;
        image = QImage(file);
        // The user's pictures folder is not where our captures live.
        if (!file.isEmpty())
            QFile::remove(file);
        if (image.isNull())
            qCWarning(lcPlatform) << "The screenshot portal's file cannot be read:" << file;
    } else {
        qCWarning(lcPlatform) << "The screenshot portal answered" << code << "(refused)";
        if (code == Cancelled || storedPermission() == Permission::Denied)
            m_permission = Permission::Denied;
    }
    answer(image);
}

void PortalScreenshot::answer(const QImage &image)
{
    m_sent = false;
    if (m_waiting.empty())
        return;
    auto done = std::move(m_waiting.front());
    m_waiting.pop_front();
    done(image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32));
    // Refused: the rest are refused too, without asking again.
    while (m_permission == Permission::Denied && !m_waiting.empty()) {
        done = std::move(m_waiting.front());
        m_waiting.pop_front();
        done(QImage());
    }
    if (!m_sent)
        sendNext();
}
