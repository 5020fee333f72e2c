#pragma once

#include <QObject>

// Says when the machine is about to sleep, where the system tells (logind on Linux), so
// the running interval ends at that moment. Elsewhere it never says so, and the record
// finds the sleep afterwards from the clocks.
class SleepNotifier : public QObject
{
    Q_OBJECT

public:
    explicit SleepNotifier(QObject *parent = nullptr);

Q_SIGNALS:
    void aboutToSleep();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
};
