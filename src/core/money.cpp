#include "core/money.h"

#include <cmath>

namespace Money {

namespace {

// n / d rounded half away from zero; d > 0.
qint64 roundedQuotient(qint64 n, qint64 d)
{
    const qint64 half = (n < 0 ? -n : n) * 2 + d;
    const qint64 q = half / (2 * d);
    return n < 0 ? -q : q;
}

} // namespace

qint64 centsFor(qint64 seconds, double ratePerHour)
{
    // Ten-thousandths of a unit per hour: seconds × that / 360000 is cents, exactly,
    // with no binary fraction left to tip a half cent either way.
    const qint64 rate = std::llround(ratePerHour * 10000.0);
    return roundedQuotient(seconds * rate, 360000);
}

QString text(qint64 cents)
{
    const qint64 whole = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

qint64 shareOf(qint64 cents, qint64 into, qint64 span)
{
    if (span <= 0)
        return into > 0 ? cents : 0;
    into = qBound(qint64(0), into, span);
    return roundedQuotient(cents * into, span);
}

} // namespace Money
