#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QSqlDatabase>
#include <QString>
#include <QWindow>

class QThreadPool;
class WindowQueries;

namespace Capture {

inline constexpr int ThumbnailHeight = 100;
inline constexpr int ThumbnailQuality = 75;

enum class Skip
{
    None,                 // take the screenshot
    Disabled,             // the capture switch is off
    OwnWindowInFront,     // a window of the program is in front: its settings, its questions
    UserAway,             // idle longer than the away threshold
    PrivateWindowInFront, // the front window is on the exclusion list
};

// Who asks for the screenshot: the interval's timer, or the user ("Screenshot now",
// --capture-now). What the user asks for is taken while capturing is switched off too.
enum class Trigger
{
    Timer,
    User,
};

// Why nothing was taken, in the user's words; empty for Skip::None.
QString reason(Skip skip);

// Whether an attempt goes ahead, before anything is grabbed. ownWindows: the native
// handles of every window of the program; a dialog shows the API key or a question the
// user is answering, and a capture then would only show the program itself. Equal idle
// seconds still capture.
Skip decide(bool enabled, WId front, const QList<WId> &ownWindows, qint64 idleMs,
            int thresholdSeconds, Trigger trigger = Trigger::Timer);

class Exclusions;

// The window in front, as an attempt found it.
struct Front
{
    WId window = 0;
    QString title;
};

// Asks the window system what is in front and decides, the exclusion list last: nothing is
// asked while capturing is off, the title and the class are read only when everything else
// lets the capture go ahead, and nothing is grabbed for a window on the list. ownWindows as
// for decide(). Any thread, with queries of its own.
Skip decideNow(WindowQueries &queries, const QList<WId> &ownWindows, bool enabled,
               const Exclusions &exclusions, int thresholdSeconds, Front *front,
               Trigger trigger = Trigger::Timer);

struct Shot
{
    QImage image;
    WId window = 0;
    QString windowName;
    qint64 msecsSinceEpoch = 0; // names both files
    int quality = -1;           // of the full-size JPEG; -1 lets the writer choose
    bool blur = false;          // the full-size image is blurred before it is encoded
};

// The pixels of a grab, to tell an unchanged screen without keeping the last picture.
struct Fingerprint
{
    QSize size;
    bool blurred = false; // a repeat never carries the files of the other setting
    size_t hash = 0;
    bool operator==(const Fingerprint &other) const
    {
        return size == other.size && blurred == other.blurred && hash == other.hash;
    }
};
Fingerprint fingerprint(const QImage &image, bool blurred);

// Text can no longer be read; the layout, the windows and their colours can.
QImage blurred(const QImage &image);

struct Stored
{
    bool ok = false;
    qint64 sid = -1;
    QString filename;
    QString thumbnailFilename;
    QString windowName;
    qint64 newImageBytes = 0; // written for this capture: none for a repeat
    qint64 newThumbnailBytes = 0;
    QString error; // why nothing was stored, for the status bar
};

// The files of one capture, before its row exists.
struct Written
{
    QString filename;
    QString thumbnailFilename;
    qint64 imageBytes = 0;
    qint64 thumbnailBytes = 0;
    bool repeated = false; // the previous capture's files: the screen had not changed
    QString error;         // set when nothing was written
};

// Encodes the JPEG and its thumbnail and writes both files; any thread. Either both
// files exist afterwards or neither does. The encodings use the pool's threads when given.
Written write(const Shot &shot, const QString &screenshotDir, const QString &thumbnailDir,
              QThreadPool *pool = nullptr);

// Inserts the row of written files on db, on its thread. When the insert fails the files go
// too: no file is left without a row. A repeat whose files went in the meantime (deleted,
// or removed for the disk budget) keeps the row with the names of what is still there.
Stored record(const Shot &shot, const Written &written, QSqlDatabase db = QSqlDatabase::database());

} // namespace Capture
