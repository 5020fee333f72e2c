#pragma once

#include <QString>
#include <QtGlobal>

// Money is whole cents: a line's amount is rounded once, and every total is the sum of
// its lines, so that an invoice adds up to the cent.
namespace Money {

// The amount of seconds at ratePerHour, rounded half away from zero. Rates are taken to
// four decimals, which is more than any rate field offers.
qint64 centsFor(qint64 seconds, double ratePerHour);

// "1234.50": for files, whatever the locale.
QString text(qint64 cents);

// cents shared out over parts of a line, so that the parts add up to it again: the part
// of the first `into` units of `span`.
qint64 shareOf(qint64 cents, qint64 into, qint64 span);

} // namespace Money
