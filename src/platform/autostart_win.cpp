#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {
constexpr char runKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char valueName[] = "BriskoTolvy";

QString command()
{
    return QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) +
           QStringLiteral("\" --hidden");
}
} // namespace

QString Autostart::location()
{
    return QString::fromLatin1(runKey) + QLatin1Char('\\') + QLatin1String(valueName);
}

bool Autostart::enabled()
{
    QSettings run(QLatin1String(runKey), QSettings::NativeFormat);
    return !run.value(QLatin1String(valueName)).toString().isEmpty();
}

bool Autostart::setEnabled(bool on, QString *error)
{
    QSettings run(QLatin1String(runKey), QSettings::NativeFormat);
    if (on)
        run.setValue(QLatin1String(valueName), command());
    else
        run.remove(QLatin1String(valueName));
    run.sync();
    if (run.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("Cannot change %1 in the registry.").arg(location());
    return false;
}
