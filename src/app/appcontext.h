#pragma once

#include "platform/windowsystem.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class ActivityRecorder;
class Clock;
class RecordCorrections;
class QTimer;

namespace Capture {
class CaptureService;
class Housekeeper;
} // namespace Capture
namespace Projects {
class ActiveTask;
}
namespace Storage {
class DiskBudget;
}

// What the program is, without its window: the database and the services that keep the
// record and take the screenshots. Built once at the start and handed to the window,
// which shows what they do; a test builds it on fakes.
class AppContext : public QObject
{
    Q_OBJECT

public:
    // windowSystem: the backend to use; the platform's own when none is given. clock
    // (borrowed): the clocks the record is kept by; the system's when none is given.
    explicit AppContext(std::unique_ptr<WindowSystem> windowSystem = nullptr,
                        Clock *clock = nullptr, QObject *parent = nullptr);
    // The captures on their way get their rows first, while the database is open.
    ~AppContext() override;

    // False when the database could not be opened: nothing else may be used, and
    // openProblem() says why, for the user.
    bool isOpen() const { return m_open; }
    QString openProblem() const { return m_openProblem; }
    QString openDetail() const { return m_openDetail; }

    // The record begins, the capture timer runs, the first screenshot is taken.
    void start();
    // The record follows the user's input: once a second, or where the window system
    // announces the away threshold and the return, then and when the record has a
    // checkpoint to write. Nothing runs while the user is away with nothing to write.
    void tick();
    // The folders are tidied and kept within the disk budget from now on, off this thread:
    // once the window is on the screen (or the program runs without it). Once; later calls
    // do nothing.
    void startHousekeeping();
    // Every capture grabbed gets its row and the running interval is booked; then the
    // database closes. For every way out.
    void finish();

    WindowSystem &windowSystem() const { return *m_windowSystem; }
    Clock &clock() const { return m_clock; }
    ActivityRecorder &recorder() const { return *m_recorder; }
    Capture::CaptureService &capture() const { return *m_capture; }
    Projects::ActiveTask &activeTask() const { return *m_activeTask; }
    RecordCorrections &corrections() const { return *m_corrections; }
    // Null while the database is not open.
    Storage::DiskBudget *diskBudget() const { return m_diskBudget.get(); }
    Capture::Housekeeper *housekeeper() const { return m_housekeeper; }
    const QString &screenshotDir() const { return m_screenshotDir; }

Q_SIGNALS:
    // The record has begun, for the active task.
    void started();
    // When a minute shown by the task clock may move on (and, where the idle time is asked
    // for every second, after each look at the record).
    void ticked();
    // SIGTERM, SIGINT or SIGHUP: the program should end as by "Exit".
    void quitRequested();

private:
    void makeFolders();
    bool openDatabase();
    void scheduleTicks();
    qint64 msecsToNextClockMinute() const;

    std::unique_ptr<WindowSystem> m_windowSystem;
    Clock &m_clock;
    QSqlDatabase m_db;
    QString m_dataDir;
    QString m_screenshotDir;
    QString m_thumbnailDir;
    bool m_open = false;
    QString m_openProblem;
    QString m_openDetail;
    std::unique_ptr<Storage::DiskBudget> m_diskBudget;
    Capture::Housekeeper *m_housekeeper = nullptr;
    ActivityRecorder *m_recorder = nullptr;
    Capture::CaptureService *m_capture = nullptr;
    Projects::ActiveTask *m_activeTask = nullptr;
    RecordCorrections *m_corrections = nullptr;
    QTimer *m_ticker = nullptr;
    QTimer *m_clockTimer = nullptr;
    bool m_finished = false;
};
