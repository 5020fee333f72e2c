#pragma once

#include <QLoggingCategory>

// One category per subsystem, so diagnostics can be switched on with QT_LOGGING_RULES,
// for example QT_LOGGING_RULES="tolvy.storage.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
