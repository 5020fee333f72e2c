#include "platform/autostart.h"

#include "storage/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr char entry[] = "[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Brisko Tolvy\n"
                         "GenericName=Time Tracker\n"
                         "Comment=Keep an honest record of how you spend your time at the "
                         "computer\n"
                         "Exec=brisko-tolvy --hidden\n"
                         "Icon=example.corvane.BriskoTolvy\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n";
} // namespace

QString Autostart::location()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/example.corvane.BriskoTolvy.desktop");
}

bool Autostart::enabled()
{
    QFile file(location());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool Autostart::setEnabled(bool on, QString *error)
{
    const QString path = location();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!on) {
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        return fail(QStringLiteral("Cannot remove %1.").arg(QDir::toNativeSeparators(path)));
    }
    const QString dir = QFileInfo(path).path();
    if (!QDir().mkpath(dir))
        return fail(
            QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(dir)));
    const QString why = Storage::saveFile(path, entry);
    if (!why.isEmpty())
        return fail(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why));
    return true;
}
