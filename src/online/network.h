#pragma once

#include <QNetworkRequest>

namespace Online {

// True only when the system says for sure that there is no network; where no backend
// can tell, a request is simply tried.
bool knownOffline();

// No answer within 30 s ends a request: access managers do not pile up.
inline constexpr int TransferTimeoutMs = 30000;

} // namespace Online
