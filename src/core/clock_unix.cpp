#include "core/clock.h"

#include <QDateTime>

#include <time.h>

namespace {

qint64 readMSecs(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class SystemClock final : public Clock
{
public:
    qint64 wallMSecs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 monotonicMSecs() const override { return readMSecs(CLOCK_MONOTONIC); }
    qint64 bootMSecs() const override { return readMSecs(CLOCK_BOOTTIME); }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
