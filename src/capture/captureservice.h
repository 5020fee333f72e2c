#pragma once

#include "capture/capture.h"
#include "platform/screensource.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>

class QTimer;
class WindowQueries;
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
    ~CaptureService() override;

    // The timer's captures, every interval the settings give at this start, and the first one now.
    void start();
    // One capture, as the timer takes it or as the user asked for it; outcome is told
    // what became of one the user asked for.
    void shoot(Capture::Trigger trigger = Capture::Trigger::Timer, const Outcome &outcome = {});
    // One the user asked for, seconds from now; the tray says so before a delayed one.
    void shootIn(int seconds);
    void pauseFor(int minutes);
    // Stores every capture grabbed so far; for the way out, before the database closes.
    // Attempts still deciding whether to grab are dropped.
    void finish();
    // Attempts not yet stored nor dropped: being decided, or on their way to their row.
    int inFlight() const;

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
    // What an attempt found before its grab.
    struct Decision
    {
        Skip skip = Skip::None;
        Front front;
        int quality = -1; // of the full-size JPEG, as the settings give it now
        bool blur = false;
    };
    // The window system asked through queries, then the settings; any thread.
    static Decision decide(WindowQueries &queries, const QList<WId> &ownWindows, bool enabled,
                           int thresholdSeconds, Trigger trigger);
    void decided(Trigger trigger, const Outcome &outcome, const Decision &decision);
    // One the user asked for, and why it was not taken.
    void notTaken(const Outcome &outcome, const QString &why);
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
    // The attempts being decided on m_decider's thread, oldest first, as they were asked.
    struct Asked
    {
        quint64 attempt;
        Trigger trigger;
        Outcome outcome;
    };
    std::deque<Asked> m_deciding;
    quint64 m_attempts = 0;
    // Asked on m_decider's thread only; null where the window system has no such queries.
    std::unique_ptr<WindowQueries> m_queries;
    bool m_queriesAsked = false;
    // Last: gone first, once its thread no longer uses the rest.
    QThreadPool m_decider;
};

} // namespace Capture
