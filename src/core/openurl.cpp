#include "core/openurl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace Desktop {

QString open(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return QString();
    return QCoreApplication::translate("Desktop", "Nothing on this desktop could open %1.")
        .arg(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                               : url.toDisplayString());
}

} // namespace Desktop
