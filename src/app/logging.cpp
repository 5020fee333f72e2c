#include "app/logging.h"

Q_LOGGING_CATEGORY(lcApp, "tolvy.app")
Q_LOGGING_CATEGORY(lcStorage, "tolvy.storage")
Q_LOGGING_CATEGORY(lcPlatform, "tolvy.platform")
