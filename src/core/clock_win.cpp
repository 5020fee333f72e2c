#include "core/clock.h"

#include <QDateTime>

#include <realtimeapiset.h>
#include <windows.h>

namespace {

class SystemClock final : public Clock
{
public:
    qint64 wallMSecs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    // Leaves out the time asleep; in units of 100 ns.
    qint64 monotonicMSecs() const override
    {
        ULONGLONG unbiased = 0;
        QueryUnbiasedInterruptTime(&unbiased);
        return qint64(unbiased / 10000);
    }
    qint64 bootMSecs() const override { return qint64(GetTickCount64()); }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
