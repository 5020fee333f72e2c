#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT (a shutdown, kill, Ctrl+C in a terminal) end the program through its
// own exit, so the running interval is booked; the default action would lose it. Where
// the system has no such signals it does nothing.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};
