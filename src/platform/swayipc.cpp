#include "platform/swayipc.h"

#include "core/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtEndian>

namespace {

constexpr char Magic[] = "i3-ipc";
constexpr int MagicLength = 6;
constexpr int HeaderLength = MagicLength + 8;
constexpr quint32 GetTree = 4;
constexpr int AnswerMs = 1000;

bool findFocused(const QJsonObject &node, FrontWindow::Focused *result)
{
    const QString type = node.value(QLatin1String("type")).toString();
    if (node.value(QLatin1String("focused")).toBool() &&
        (type == QLatin1String("con") || type == QLatin1String("floating_con"))) {
        result->id = node.value(QLatin1String("id")).toVariant().toLongLong();
        result->title = node.value(QLatin1String("name")).toString();
        result->pid = node.value(QLatin1String("pid")).toVariant().toLongLong();
        // A Wayland client's app_id; an X client under XWayland has its WM_CLASS instead,
        // told as the X11 desktop tells it: instance, then class.
        result->windowClass = node.value(QLatin1String("app_id")).toString();
        if (result->windowClass.isEmpty()) {
            const QJsonObject x = node.value(QLatin1String("window_properties")).toObject();
            result->windowClass = (x.value(QLatin1String("instance")).toString() +
                                   QLatin1Char(' ') + x.value(QLatin1String("class")).toString())
                                      .trimmed();
        }
        return true;
    }
    for (const char *children : {"nodes", "floating_nodes"}) {
        const QJsonArray list = node.value(QLatin1String(children)).toArray();
        for (const QJsonValue &child : list) {
            if (findFocused(child.toObject(), result))
                return true;
        }
    }
    return false;
}

} // namespace

QString SwayIpc::socketPath()
{
    return qEnvironmentVariable("SWAYSOCK");
}

FrontWindow::Focused SwayIpc::focusedIn(const QByteArray &tree)
{
    Focused result;
    findFocused(QJsonDocument::fromJson(tree).object(), &result);
    return result;
}

bool SwayIpc::focused(Focused *result)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(AnswerMs))
        return false;
    QByteArray request(Magic, MagicLength);
    char numbers[8];
    qToLittleEndian<quint32>(0, numbers);
    qToLittleEndian<quint32>(GetTree, numbers + 4);
    request.append(numbers, 8);
    socket.write(request);
    // sway speaks the host's byte order; every machine it runs on is little-endian here.
    QByteArray answer;
    qint64 length = -1;
    while (length < 0 || answer.size() < HeaderLength + length) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(AnswerMs))
            return false;
        answer += socket.readAll();
        if (length < 0 && answer.size() >= HeaderLength) {
            if (!answer.startsWith(Magic))
                return false;
            length = qFromLittleEndian<quint32>(answer.constData() + MagicLength);
        }
    }
    *result = focusedIn(answer.mid(HeaderLength, int(length)));
    return true;
}
