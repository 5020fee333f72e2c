#pragma once

#include <QString>

class QUrl;

namespace Desktop {

// Opens url with the desktop's program for it: empty when one took it, else what the user
// is told. Without a word the user would wait for a window that never comes.
QString open(const QUrl &url);

} // namespace Desktop
