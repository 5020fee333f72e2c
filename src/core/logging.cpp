#include "core/logging.h"

Q_LOGGING_CATEGORY(lcApp, "tolvy.app")
Q_LOGGING_CATEGORY(lcActivity, "tolvy.activity")
Q_LOGGING_CATEGORY(lcCapture, "tolvy.capture")
Q_LOGGING_CATEGORY(lcGallery, "tolvy.gallery")
Q_LOGGING_CATEGORY(lcOnline, "tolvy.online")
Q_LOGGING_CATEGORY(lcPlatform, "tolvy.platform")
Q_LOGGING_CATEGORY(lcProjects, "tolvy.projects")
Q_LOGGING_CATEGORY(lcSettings, "tolvy.settings")
Q_LOGGING_CATEGORY(lcStorage, "tolvy.storage")
