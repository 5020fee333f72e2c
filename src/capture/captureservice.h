#pragma once

#include "capture/capture.h"
#include "platform/screensource.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QTimer;
class WindowSystem;

namespace Capture {

class CaptureSwitch;
class Housekeeper;
class Health;
class Pipeline;

// Takes the screenshots: the capture timer's and the ones the user asks for, now or in a
// few seconds, while the capture switch is on and the desktop allows it. Says what became
// of each in message() and, for the ones asked for, notice(); the window shows them.
class CaptureService : public QObject
{
    Q_OBJECT

public:
    // The outcome of one capture asked for, in the user's words.
    using Outcome = std::function<void(bool taken, const QString &text)>;

    // awayThreshold: the seconds without input after which the user counts as away.
    // housekeeper (borrowed, may be null) keeps the folders within the budget after each
    // capture, off this thread. The pictures
    // are named and stamped by the system's clock, to the millisecond of the grab.
    CaptureService(WindowSystem &windowSystem, std::function<int()> awayThreshold,
                   const QString &screenshotDir, const QString &thumbnailDir,
                   Housekeeper *housekeeper, QObject *parent = nullptr);

    // The timer's captures, every interval the settings give at this start, and the first one now.
    void start();
    // One capture, as the timer takes it or as the user asked for it; outcome is told
    // what became of one the user asked for.
    void shoot(Capture::Trigger trigger = Capture::Trigger::Timer, const Outcome &outcome = {});
    // One the user asked for, seconds from now; the tray says so before a delayed one.
    void shootIn(int seconds);
    void pauseFor(int minutes);
    // Stores every capture grabbed so far; for the way out, before the database closes.
    void finish();

    // The desktop's answer to whether screenshots may be taken.
    void permissionAnswered(ScreenSource::Permission permission);
    static QString deniedText();

    CaptureSwitch &captureSwitch() const { return *m_switch; }
    Health &health() const { return *m_health; }
    Pipeline &pipeline() const { return *m_pipeline; }

Q_SIGNALS:
    // For the status bar.
    void message(const QString &text);
    // For a balloon from the tray.
    void notice(const QString &title, const QString &text);
    // A new row in the screenshots table.
    void stored(qint64 sid);

private:
    void storedOne(const Capture::Stored &stored);
    void showSwitch(bool on, const QDateTime &pausedUntil);

    WindowSystem &m_windowSystem;
    std::function<int()> m_awayThreshold;
    Housekeeper *m_housekeeper;
    Pipeline *m_pipeline;
    Health *m_health;
    CaptureSwitch *m_switch;
    QTimer *m_timer;
    // One per capture on its way, in the order they are stored; empty for the timer's.
    std::deque<Outcome> m_outcomes;
    bool m_deniedNoticed = false;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace Capture
