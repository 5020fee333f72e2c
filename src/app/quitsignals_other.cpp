#include "app/quitsignals.h"

// Windows ends a GUI program by messages the application object turns into a quit, which
// goes through aboutToQuit and the session manager's commitDataRequest.
QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {}

QuitSignals::~QuitSignals() = default;
