#include "online/network.h"

#include <QNetworkInformation>

namespace Online {

bool knownOffline()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

} // namespace Online
