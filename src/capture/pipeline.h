#pragma once

#include "capture/capture.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <optional>

class WindowSystem;

namespace Capture {

// Carries captures from the grab to their row. The grab and the signal happen on the thread
// that owns the pipeline; the encodings, the file writes and the row run on a worker, one
// capture after the other, so captures are stored in the order they were taken. The row is
// written on a connection of the worker's own to the file the default connection had open
// when the pipeline was made; without one, on the default connection, on this thread.
class Pipeline : public QObject
{
    Q_OBJECT

public:
    Pipeline(const QString &screenshotDir, const QString &thumbnailDir, QObject *parent = nullptr);
    // Waits for the worker. What it wrote gets its row while the database is still open;
    // otherwise its files are removed. No signal is sent any more.
    ~Pipeline() override;

    // Grabs the desktop through windowSystem and hands the picture on. prepare fills in
    // the rest of the shot once the picture is there, just before it goes to the worker.
    void take(WindowSystem &windowSystem, Shot shot, std::function<void(Shot &)> prepare);

    // Stores every capture already grabbed now, signals included. For the way out, before
    // the database closes: a capture still waiting for its picture, and any taken later,
    // are dropped.
    void finish();

    // Captures taken and not yet stored or dropped.
    int inFlight() const { return m_inFlight; }

Q_SIGNALS:
    void stored(const Capture::Stored &result);

private:
    struct Done
    {
        Shot shot; // without its picture
        Written written;
        std::optional<Stored> stored; // its row, when the worker could write it
    };
    // On the worker: the row, on its connection; none when it has no connection.
    std::optional<Stored> recordHere(const Shot &shot, const Written &written);
    void closeConnection();
    // Waits for the worker's queue, the connection's close last.
    void stopWorker();

    void submit(Shot shot);
    std::optional<Done> nextWritten();
    void recordNext();
    void announceNext();

    QString m_screenshotDir;
    QString m_thumbnailDir;
    QString m_databasePath; // empty: the rows are written on this thread
    QString m_connection;   // the worker's, once opened
    bool m_connectionTried = false;
    QThreadPool m_serial;  // one capture at a time, in order
    QThreadPool m_encoder; // the bands of one encoding
    QMutex m_doneLock;
    std::deque<Done> m_done;       // written by the worker, waiting for their rows
    std::deque<Stored> m_recorded; // with their rows, waiting for their signal
    int m_inFlight = 0;
    int m_waitingForPicture = 0;
    static constexpr int StalledCaptures = 10;
    bool m_finishing = false;
    // The worker's own: the last capture written, which an unchanged screen repeats.
    Fingerprint m_lastPrint;
    Written m_lastWritten;
};

} // namespace Capture
