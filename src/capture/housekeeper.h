#pragma once

#include "capture/orphans.h"

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

namespace Storage {
class DiskBudget;
}

namespace Capture {

// Keeps the folders tidy and within the disk budget on a thread of its own, with a
// connection of its own to the database: at the start the sweep of what a crash left, the
// count of the folders and the budget; after each capture the budget again. None of it
// runs on the window's thread, and none of it before start(), which the program calls once
// its window is on the screen.
class Housekeeper : public QObject
{
    Q_OBJECT

public:
    // budget (borrowed) must outlive this object; its totals may be read on this thread
    // while the worker changes them.
    // run: the folders as this run found them, before its first capture.
    Housekeeper(const QString &databasePath, const QString &screenshotDir,
                const QString &thumbnailDir, Storage::DiskBudget &budget, const RunStart &run,
                QObject *parent = nullptr);
    // finish().
    ~Housekeeper() override;

    // The sweep, the count and the budget, once; later calls do nothing.
    void start();
    bool started() const { return m_thread != nullptr; }
    // A capture's new files (none for a repeat), then the budget with the limits the
    // preferences hold now. Before start() the start's count will find them.
    void added(const QString &file, const QString &thumbnail, qint64 imageBytes,
               qint64 thumbnailBytes);
    // The budget with the limits the preferences hold now (they were changed).
    void keepBudget() { added({}, {}, 0, 0); }
    // Stops the removals after the file under way, waits for the worker and closes its
    // connection: for the way out, before the database closes.
    void finish();

Q_SIGNALS:
    // The start's work is done: what the sweep did, and the files the budget removed.
    void tidied(const Capture::Sweep &sweep, int imagesRemoved, int thumbnailsRemoved);
    // The budget removed files after a capture.
    void trimmed(int images, int thumbnails);

private:
    class Worker;

    QString m_databasePath;
    QString m_screenshotDir;
    QString m_thumbnailDir;
    Storage::DiskBudget &m_budget;
    RunStart m_run;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
};

} // namespace Capture
