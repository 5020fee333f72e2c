#pragma once

#include <QtGlobal>

#include <algorithm>

// The part of a row's booked length that falls on the first `into` seconds of its span.
// Rounded half up, so that the parts of one row cut anywhere add up to its length again.
inline qint64 proRata(qint64 length, qint64 into, qint64 span)
{
    if (span <= 0)
        return into > 0 ? length : 0;
    into = std::clamp(into, qint64(0), span);
    return (length * into * 2 + span) / (span * 2);
}
