#pragma once

#include <QString>
#include <QtGlobal>

// How billed time is rounded: one rule for the timesheet, every export and the PDF.
struct Rounding
{
    enum Per
    {
        PerInterval,
        PerDayAndTask,
    };

    int minutes = 0; // the step; 0: billed time is the time as recorded
    Per per = PerInterval;
    bool up = false; // false: to the nearest step, a half step up

    static constexpr int Steps[] = {0, 1, 6, 15, 30};

    // The user's rule, from the preferences; a step edited by hand into one not offered
    // counts as none.
    static Rounding fromPreferences();
    void save() const;

    bool isNone() const { return minutes <= 0; }
    // seconds rounded to the step.
    qint64 apply(qint64 seconds) const;
    // The rule in words, as a report states it.
    QString text() const;

    bool operator==(const Rounding &other) const;
};
