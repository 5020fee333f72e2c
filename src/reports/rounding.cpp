#include "reports/rounding.h"

#include "storage/preferences.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

Rounding Rounding::fromPreferences()
{
    Rounding rule;
    const int minutes =
        Prefs::readInt(Prefs::BillingRoundMinutes, Prefs::BillingRoundMinutesDefault);
    if (std::find(std::begin(Steps), std::end(Steps), minutes) != std::end(Steps))
        rule.minutes = minutes;
    rule.per = Prefs::readString(Prefs::BillingRoundPer, Prefs::BillingRoundPerDefault) ==
                       QLatin1String("day_task")
                   ? PerDayAndTask
                   : PerInterval;
    rule.up = Prefs::readString(Prefs::BillingRoundMode, Prefs::BillingRoundModeDefault) ==
              QLatin1String("up");
    return rule;
}

void Rounding::save() const
{
    QSettings store = Prefs::store();
    store.setValue(QString::fromLatin1(Prefs::BillingRoundMinutes), std::max(0, minutes));
    store.setValue(QString::fromLatin1(Prefs::BillingRoundPer),
                   per == PerDayAndTask ? QStringLiteral("day_task") : QStringLiteral("interval"));
    store.setValue(QString::fromLatin1(Prefs::BillingRoundMode),
                   up ? QStringLiteral("up") : QStringLiteral("nearest"));
}

qint64 Rounding::apply(qint64 seconds) const
{
    if (isNone() || seconds <= 0)
        return std::max<qint64>(0, seconds);
    const qint64 step = qint64(minutes) * 60;
    const qint64 steps = up ? (seconds + step - 1) / step : (seconds + step / 2) / step;
    return steps * step;
}

QString Rounding::text() const
{
    if (isNone())
        return QCoreApplication::translate("Rounding", "Billed time is the time recorded, not "
                                                       "rounded.");
    const QString step = minutes == 1
                             ? QCoreApplication::translate("Rounding", "minute")
                             : QCoreApplication::translate("Rounding", "%1 minutes").arg(minutes);
    const QString how = up ? QCoreApplication::translate("Rounding", "up to the next %1")
                           : QCoreApplication::translate("Rounding", "to the nearest %1");
    const QString per = this->per == PerInterval
                            ? QCoreApplication::translate("Rounding", "each interval")
                            : QCoreApplication::translate("Rounding", "each task's time per day");
    return QCoreApplication::translate("Rounding", "Billed time: %1, rounded %2.")
        .arg(per, how.arg(step));
}

bool Rounding::operator==(const Rounding &other) const
{
    return minutes == other.minutes && per == other.per && up == other.up;
}
