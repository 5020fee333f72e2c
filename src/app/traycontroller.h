#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;

namespace Capture {
class CaptureService;
}
namespace Projects {
class ActiveTask;
}

// The tray icon and its menu: the capture's health in the icon and its tool tip, the
// screenshots and pauses the user asks for, and the task the time is booked to. What
// concerns the window goes out as signals.
class TrayController : public QObject
{
    Q_OBJECT

public:
    TrayController(Capture::CaptureService &capture, const Projects::ActiveTask &activeTask,
                   QObject *parent = nullptr);
    ~TrayController() override;

    // An icon the user can see and come back through.
    bool usable() const;
    // A balloon from the icon, when there is one to show it.
    void notice(const QString &title, const QString &text);
    // The active task and its time, the tool tip's last line.
    void setClockText(const QString &text);
    // Tasks are added, renamed and deleted in the window: read again as the menu opens.
    void fillWorkingOnMenu();

Q_SIGNALS:
    void showRequested();
    // A click that shows a hidden window or hides a shown one.
    void toggleRequested();
    void taskChosen(int tid);
    // "Other…": the task is to be chosen in the window.
    void otherTaskRequested();
    void quitRequested();

private:
    void clicked(QSystemTrayIcon::ActivationReason reason);
    void showHealth();
    // The entries follow the capture switch.
    void showPauseState();

    Capture::CaptureService &m_capture;
    const Projects::ActiveTask &m_activeTask;
    QString m_clockText;
    QElapsedTimer m_lastClick; // the last click that showed or hid the window
    std::unique_ptr<QMenu> m_menu;
    QMenu *m_workingOn = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_resume = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};
