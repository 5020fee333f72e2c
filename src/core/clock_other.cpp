#include "core/clock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// Without a clock that counts sleep, a sleep shows as a late tick: the idle time then
// decides alone.
class SystemClock final : public Clock
{
public:
    SystemClock() { m_started.start(); }
    qint64 wallMSecs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 monotonicMSecs() const override { return m_started.elapsed(); }
    qint64 bootMSecs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
