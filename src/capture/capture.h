#pragma once

#include <QImage>
#include <QString>
#include <QWindow>

class QThreadPool;

namespace Capture {

inline constexpr int ThumbnailHeight = 100;
inline constexpr int ThumbnailQuality = 75;

enum class Skip
{
    None,             // take the screenshot
    Disabled,         // the capture switch is off
    OwnWindowInFront, // the main window is in front: it would only show itself
    UserAway,         // idle longer than the away threshold
};

// Whether an attempt goes ahead. Only the main window counts as "ours": with one of the
// program's dialogs in front the capture is taken. Equal idle seconds still capture.
Skip decide(bool enabled, WId front, WId mainWindow, qint64 idleMs, int thresholdSeconds);

struct Shot
{
    QImage image;
    WId window = 0;
    QString windowName;
    qint64 msecsSinceEpoch = 0; // names both files
    int quality = -1;           // of the full-size JPEG; -1 lets the writer choose
};

struct Stored
{
    bool ok = false;
    int sid = -1;
    QString filename;
    QString thumbnailFilename;
    QString windowName;
    QString error; // why nothing was stored, for the status bar
};

// The files of one capture, before its row exists.
struct Written
{
    QString filename;
    QString thumbnailFilename;
    qint64 size = 0;
    QString error; // set when nothing was written
};

// Encodes the JPEG and its thumbnail and writes both files; any thread. Either both
// files exist afterwards or neither does. The encodings use the pool's threads when given.
Written write(const Shot &shot, const QString &screenshotDir, const QString &thumbnailDir,
              QThreadPool *pool = nullptr);

// Inserts the row of written files on the default connection, on its thread. When the
// insert fails the files go too: no file is left without a row.
Stored record(const Shot &shot, const Written &written);

} // namespace Capture
