#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <climits>

// The preference keys and the default each reader uses. Values are read afresh at
// their point of use; only the capture interval is read once, at start.
namespace Prefs {

inline constexpr char Organization[] = "Corvane";
inline constexpr char Application[] = "Brisko-Tolvy";

// The away threshold, as entered and as the total in seconds.
inline constexpr char InactiveMinutes[] = "inactive_minutes";
inline constexpr int InactiveMinutesDefault = 0;
inline constexpr char InactiveSeconds[] = "inactive_seconds";
inline constexpr int InactiveSecondsDefault = 20;
inline constexpr char InactiveSecondsTotal[] = "inactive_seconds_total";
inline constexpr int InactiveSecondsTotalDefault = 20;

// The capture interval, as entered and as the total in seconds.
inline constexpr char ScreenshotMinutes[] = "screenshot_minutes";
inline constexpr int ScreenshotMinutesDefault = 0;
inline constexpr char ScreenshotSeconds[] = "screenshot_seconds";
inline constexpr int ScreenshotSecondsDefault = 30;
inline constexpr char ScreenshotSecondsTotal[] = "screenshot_seconds_total";
inline constexpr int ScreenshotSecondsTotalDefault = 30;

// JPEG quality of the full-size screenshot, -1 to 100 (-1: the writer's own default).
inline constexpr char ScreenshotQuality[] = "screenshot_quality";
inline constexpr int ScreenshotQualityDefault = 30;

// An empty store behaves like a settings dialog confirmed with its own defaults.
static_assert(InactiveMinutesDefault * 60 + InactiveSecondsDefault == InactiveSecondsTotalDefault);
static_assert(ScreenshotMinutesDefault * 60 + ScreenshotSecondsDefault ==
              ScreenshotSecondsTotalDefault);

// Windows never captured while in front: substrings or "re:" regular expressions of the
// title or the window class. Not stored: the built-in list (Capture::defaultExclusions).
inline constexpr char ExcludeWindows[] = "exclude_windows";

// The disk budget of the screenshots, in MB, and the age in days after which full-size
// images go (0: never).
inline constexpr char StorageLimitMb[] = "storage_limit_mb";
inline constexpr int StorageLimitMbDefault = 10240;
inline constexpr char FullImageMaxDays[] = "full_image_max_days";
inline constexpr int FullImageMaxDaysDefault = 0;

// Whether the full-size image is blurred before it is stored.
inline constexpr char BlurScreenshots[] = "blur_screenshots";
inline constexpr bool BlurScreenshotsDefault = false;

// Identity of this installation, made at the first upload; empty means none yet.
inline constexpr char Guid[] = "guid";
inline constexpr char GuidDefault[] = "";

// Whether the files in the data folder have been closed to other users, as earlier
// versions left them open; the program writes its own for the user alone.
inline constexpr char DataFilesClosed[] = "data_files_closed";

// Whether the user has answered the offer to start the program at login (the answer
// itself is the autostart entry, which the settings dialog also changes).
inline constexpr char AutostartAsked[] = "autostart_asked";

// Base addresses of the product web site and the maker's site; the build sets the defaults.
inline constexpr char ServiceUrl[] = "service_url";
inline constexpr char ServiceUrlDefault[] = TOLVY_SERVICE_URL;
inline constexpr char MakerUrl[] = "maker_url";
inline constexpr char MakerUrlDefault[] = TOLVY_MAKER_URL;

// The upload addresses without encryption (http) that the user agreed to send pictures to,
// and the ones refused: each asked about once.
inline constexpr char PlainUploadsAllowed[] = "plain_upload_allowed";
inline constexpr char PlainUploadsRefused[] = "plain_upload_refused";

// How billed time is rounded in every report: to a step of minutes (0: not at all; 1, 6,
// 15 or 30), per interval ("interval") or per day and task ("day_task"), up ("up") or to
// the nearest step ("nearest").
inline constexpr char BillingRoundMinutes[] = "billing_round_minutes";
inline constexpr int BillingRoundMinutesDefault = 0;
inline constexpr char BillingRoundPer[] = "billing_round_per";
inline constexpr char BillingRoundPerDefault[] = "interval";
inline constexpr char BillingRoundMode[] = "billing_round_mode";
inline constexpr char BillingRoundModeDefault[] = "nearest";

// The folder the last timesheet export went to; empty: the documents folder.
inline constexpr char ExportFolder[] = "export_folder";
// The folder the last screenshots were saved to; empty: the desktop folder.
inline constexpr char SaveFolder[] = "save_folder";

// The main window as the user left it: QMainWindow's saveGeometry() and saveState(),
// and the state of the splitter between the tree and the screenshots.
inline constexpr char WindowGeometry[] = "window_geometry";
inline constexpr char WindowState[] = "window_state";
inline constexpr char SplitterState[] = "splitter_state";

// The per-user store. Each operation makes its own and drops it when done.
inline QSettings store()
{
    return QSettings(QString::fromLatin1(Organization), QString::fromLatin1(Application));
}

// The store holds this installation's identity and the service addresses: it is for the
// user alone, also when an earlier version left it open to others. A missing one is made
// empty, as the store's own writes keep the permissions of the file they replace.
inline void keepStorePrivate()
{
    // On Windows the store is a registry key of the user's own.
#ifndef Q_OS_WIN
    const QString path = store().fileName();
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QFile file(path);
    if (file.exists()) {
        file.setPermissions(ownerOnly);
    } else if (QDir().mkpath(QFileInfo(path).path())) {
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    }
#endif
}

// A value edited by hand into something that is no whole number counts as unset: "often"
// read as 0 would mean a capture every second.
inline int readInt(const char *key, int fallback)
{
    // Read wide: QVariant cuts a larger number to an int without a word.
    bool ok = false;
    const qlonglong value = store().value(QString::fromLatin1(key), fallback).toLongLong(&ok);
    return ok && value >= INT_MIN && value <= INT_MAX ? int(value) : fallback;
}

// The away threshold as the activity tracking uses it: 0 would close and reopen an
// interval every second, so at least 1.
inline int awayThresholdSeconds()
{
    return qMax(1, readInt(InactiveSecondsTotal, InactiveSecondsTotalDefault));
}

inline QString readString(const char *key, const char *fallback)
{
    return store().value(QString::fromLatin1(key), QString::fromUtf8(fallback)).toString();
}

} // namespace Prefs
