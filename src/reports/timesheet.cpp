#include "reports/timesheet.h"

#include "core/money.h"
#include "core/prorata.h"
#include "storage/correctionstore.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"

#include <QLocale>
#include <QVariant>

#include <algorithm>

namespace {

const QString desktopType = QStringLiteral("Desktop");
const QString manualType = QStringLiteral("Manual");
const QString notAwayTitle = QStringLiteral("Not away");

QDateTime startOf(QDate day, const QTimeZone &zone)
{
    return day.startOfDay(zone);
}

// The part of length booked by the seconds [begin, at) of a row: a row cut by the range
// or by midnight counts pro rata.
qint64 bookedUpTo(const TimesheetRow &row, qint64 at)
{
    return proRata(row.length, at - row.begin, row.end - row.begin);
}

} // namespace

ReportRange ReportRange::days(QDate first, QDate last, const QTimeZone &zone)
{
    return {startOf(first, zone), startOf(last.addDays(1), zone)};
}

ReportRange ReportRange::of(Kind kind, const QDateTime &now, const QLocale &locale,
                            const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    switch (kind) {
    case Today:
    case Custom:
        break;
    case ThisWeek: {
        const int back = (today.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7;
        const QDate first = today.addDays(-back);
        return days(first, first.addDays(6), zone);
    }
    case ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        return days(first, first.addMonths(1).addDays(-1), zone);
    }
    case LastMonth: {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return days(first, first.addMonths(1).addDays(-1), zone);
    }
    }
    return days(today, today, zone);
}

void TimesheetTotals::add(const TimesheetEntry &entry, qint64 share, qint64 billed,
                          qint64 shareCents)
{
    seconds += share;
    billedSeconds += billed;
    if (entry.billable)
        billableSeconds += share;
    if (entry.row.rate) {
        hasAmount = true;
        cents += shareCents;
    }
    byColumn[Timesheet::columnOf(entry.row.type, entry.row.title)] += share;
}

bool Timesheet::isBillable(const QString &type, const QString &title,
                           const QStringList &billableTitles)
{
    if (type == desktopType || type == manualType)
        return true;
    return billableTitles.contains(title, Qt::CaseInsensitive);
}

QString Timesheet::columnOf(const QString &type, const QString &title)
{
    if (type == desktopType || type == manualType)
        return type;
    // The user was there, only not at the keyboard: time at work, beside the desktop's.
    if (title.compare(notAwayTitle, Qt::CaseInsensitive) == 0)
        return desktopType;
    return title.isEmpty() ? type : title;
}

QString Timesheet::sourceName(RowSource source)
{
    switch (source) {
    case RowSource::Captured:
        break;
    case RowSource::Answered:
        return QStringLiteral("answered");
    case RowSource::Manual:
        return QStringLiteral("manual");
    case RowSource::Corrected:
        return QStringLiteral("corrected");
    }
    return QStringLiteral("captured");
}

Timesheet Timesheet::compute(const QList<TimesheetRow> &rows, const ReportRange &range,
                             const QStringList &billableTitles, const QTimeZone &zone,
                             const Rounding &rounding)
{
    Timesheet sheet;
    sheet.m_range = range;
    sheet.m_zone = zone;
    sheet.m_rounding = rounding;
    const qint64 from = range.from.toSecsSinceEpoch();
    const qint64 to = range.to.toSecsSinceEpoch();
    sheet.m_firstDay = range.from.toTimeZone(zone).date();
    for (QDate day = sheet.m_firstDay;; day = day.addDays(1)) {
        const qint64 midnight = startOf(day, zone).toSecsSinceEpoch();
        sheet.m_midnights << midnight;
        if (midnight >= to || !day.isValid())
            break;
    }
    for (const TimesheetRow &row : rows) {
        const bool instant = row.end <= row.begin;
        if (row.begin >= to || (instant ? row.begin < from : row.end <= from))
            continue;
        TimesheetEntry entry;
        entry.row = row;
        const qint64 first = std::max(row.begin, from);
        entry.seconds =
            instant ? row.length : bookedUpTo(row, std::min(row.end, to)) - bookedUpTo(row, first);
        entry.billable = isBillable(row.type, row.title, billableTitles);
        if (row.type == manualType)
            entry.source = RowSource::Manual;
        else if (row.type != desktopType)
            entry.source = RowSource::Answered;
        entry.date = sheet.m_firstDay.addDays(sheet.dayIndex(first));
        sheet.m_entries << entry;
    }
    std::stable_sort(sheet.m_entries.begin(), sheet.m_entries.end(),
                     [](const TimesheetEntry &a, const TimesheetEntry &b) {
                         return a.row.begin != b.row.begin ? a.row.begin < b.row.begin
                                                           : a.row.aid < b.row.aid;
                     });
    sheet.roundBilled();
    for (const TimesheetEntry &entry : std::as_const(sheet.m_entries))
        sheet.m_totals.add(entry, entry.seconds, entry.billedSeconds, entry.cents);
    return sheet;
}

void Timesheet::roundBilled()
{
    if (m_rounding.per == Rounding::PerInterval) {
        for (TimesheetEntry &entry : m_entries) {
            if (entry.billable)
                entry.billedSeconds = m_rounding.apply(entry.seconds);
        }
    } else {
        // A day's time of a task is rounded once and shared out over its lines by their
        // seconds, so the lines add up to the rounded time.
        QMap<std::pair<QDate, int>, QList<int>> days;
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).billable)
                days[{m_entries.at(i).date, m_entries.at(i).row.tid}] << i;
        }
        for (const QList<int> &lines : std::as_const(days)) {
            qint64 whole = 0;
            for (const int i : lines)
                whole += m_entries.at(i).seconds;
            const qint64 billed = m_rounding.apply(whole);
            qint64 before = 0;
            for (const int i : lines) {
                TimesheetEntry &entry = m_entries[i];
                const qint64 share = Money::shareOf(billed, before + entry.seconds, whole) -
                                     Money::shareOf(billed, before, whole);
                // Time that rounds up from none at all goes to the day's first line.
                entry.billedSeconds = whole > 0 ? share : (i == lines.constFirst() ? billed : 0);
                before += entry.seconds;
            }
        }
    }
    for (TimesheetEntry &entry : m_entries) {
        if (entry.row.rate && entry.billable)
            entry.cents = Money::centsFor(entry.billedSeconds, *entry.row.rate);
    }
}

QStringList Timesheet::columns() const
{
    QStringList names = m_totals.byColumn.keys();
    names.removeAll(desktopType);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    names.prepend(desktopType);
    return names;
}

QList<Timesheet::Piece> Timesheet::pieces() const
{
    QList<Piece> result;
    const qint64 from = m_range.from.toSecsSinceEpoch();
    const qint64 to = m_range.to.toSecsSinceEpoch();
    for (int i = 0; i < m_entries.size(); ++i) {
        const TimesheetEntry &entry = m_entries.at(i);
        const TimesheetRow &row = entry.row;
        if (row.end <= row.begin) {
            result.append({i, entry.date, entry.seconds, entry.billedSeconds, entry.cents});
            continue;
        }
        qint64 at = std::max(row.begin, from);
        const qint64 last = std::min(row.end, to);
        // A line's cents are shared out over its days by the seconds so far, so that the
        // days' cents add up to the line's.
        qint64 before = 0;
        while (at < last) {
            const int index = dayIndex(at);
            const QDate day = m_firstDay.addDays(index);
            const qint64 next = std::min(last, m_midnights.value(index + 1, last));
            const qint64 share = bookedUpTo(row, next) - bookedUpTo(row, at);
            const auto shared = [&](qint64 whole) {
                return Money::shareOf(whole, before + share, entry.seconds) -
                       Money::shareOf(whole, before, entry.seconds);
            };
            result.append({i, day, share, shared(entry.billedSeconds), shared(entry.cents)});
            before += share;
            at = next;
        }
    }
    return result;
}

int Timesheet::dayIndex(qint64 secs) const
{
    const auto after = std::upper_bound(m_midnights.begin(), m_midnights.end(), secs);
    return std::max(0, int(after - m_midnights.begin()) - 1);
}

QList<TimesheetGroup> Timesheet::groups(Grouping grouping) const
{
    QList<TimesheetGroup> top;
    auto childOf = [](QList<TimesheetGroup> &list, const QString &label, int id, QDate date) {
        for (TimesheetGroup &group : list) {
            if (group.label == label && group.id == id && group.date == date)
                return &group;
        }
        TimesheetGroup group;
        group.label = label;
        group.id = id;
        group.date = date;
        list.append(group);
        return &list.last();
    };
    for (const Piece &piece : pieces()) {
        const TimesheetEntry &entry = m_entries.at(piece.entry);
        TimesheetGroup *outer = nullptr;
        TimesheetGroup *inner = nullptr;
        if (grouping == ByProjectTask) {
            outer = childOf(top, entry.row.project, entry.row.pid, QDate());
            inner = childOf(outer->children, entry.row.task, entry.row.tid, QDate());
        } else {
            outer =
                childOf(top, QLocale().toString(piece.date, QLocale::ShortFormat), 0, piece.date);
            inner = childOf(outer->children, entry.row.project, entry.row.pid, piece.date);
        }
        for (TimesheetGroup *group : {outer, inner}) {
            group->totals.add(entry, piece.seconds, piece.billed, piece.cents);
            if (group->lines.isEmpty() || group->lines.constLast().entry != piece.entry)
                group->lines.append({piece.entry, 0, 0, 0});
            group->lines.last().seconds += piece.seconds;
            group->lines.last().billedSeconds += piece.billed;
            group->lines.last().cents += piece.cents;
        }
    }
    auto byLabel = [](const TimesheetGroup &a, const TimesheetGroup &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return QString::localeAwareCompare(a.label, b.label) < 0;
    };
    std::sort(top.begin(), top.end(), byLabel);
    for (TimesheetGroup &group : top)
        std::sort(group.children.begin(), group.children.end(), byLabel);
    return top;
}

QMap<QDate, QMap<QString, qint64>> Timesheet::secondsPerDay() const
{
    QMap<QDate, QMap<QString, qint64>> days;
    const QDate last = m_range.to.addSecs(-1).toTimeZone(m_zone).date();
    for (QDate day = m_range.from.toTimeZone(m_zone).date(); day.isValid() && day <= last;
         day = day.addDays(1))
        days[day];
    for (const Piece &piece : pieces())
        days[piece.date][m_entries.at(piece.entry).row.project] += piece.seconds;
    return days;
}

Timesheet Timesheet::load(const ReportRange &range, const TimesheetFilter &filter, QString *error,
                          QSqlDatabase db)
{
    // A file opened read-only by an older version has no rates yet: no amounts then.
    const bool rates = Storage::ProjectStore::hasRates(db);
    const qint64 from = range.from.toSecsSinceEpoch();
    const qint64 to = range.to.toSecsSinceEpoch();
    QList<TimesheetRow> rows;
    const std::optional<QList<Storage::TaskInterval>> stored =
        Storage::RecordStore::taskIntervals(from, to, filter.project, filter.pid, error, db);
    if (!stored)
        return compute(rows, range, Storage::ProjectStore::DefaultBillableTitles);
    for (const Storage::TaskInterval &interval : *stored)
        rows << TimesheetRow{interval};

    // The interval still running counts as far as it has come, and so does one whose row
    // could not be written yet: from the recorder that keeps them, or from the checkpoint
    // it writes for everyone else. Neither is in the table yet.
    QList<RunningInterval> running = filter.running;
    if (!filter.runningGiven)
        running << Storage::RecordStore::checkpoint(db);
    for (const RunningInterval &interval : std::as_const(running)) {
        if (interval.end <= interval.begin || interval.begin >= to || interval.end <= from)
            continue;
        const std::optional<Storage::NamedTask> task =
            Storage::ProjectStore::namedTask(interval.tid, error, db);
        if (!task || !task->project ||
            (!filter.project.isEmpty() && *task->project != filter.project) ||
            (filter.pid > 0 && task->pid != filter.pid))
            continue;
        TimesheetRow row;
        row.tid = interval.tid;
        row.pid = task->pid;
        row.project = *task->project;
        row.task = task->title;
        row.begin = interval.begin;
        row.end = interval.end;
        row.length = interval.end - interval.begin;
        row.type = desktopType;
        row.running = true;
        row.rate = task->rate;
        rows << row;
    }
    Timesheet sheet =
        compute(rows, range,
                rates ? Storage::ProjectStore::billableTitles(db)
                      : Storage::ProjectStore::DefaultBillableTitles,
                QTimeZone::systemTimeZone(), filter.rounding.value_or(Rounding::fromPreferences()));
    sheet.addEvidence(db, error);
    return sheet;
}

void Timesheet::addEvidence(QSqlDatabase db, QString *error)
{
    const qint64 from = m_range.from.toSecsSinceEpoch();
    const qint64 to = m_range.to.toSecsSinceEpoch();
    if (const auto origins = Storage::CorrectionStore::origins(from, to, error, db)) {
        for (TimesheetEntry &entry : m_entries) {
            const auto origin = origins->constFind(entry.row.aid);
            if (entry.row.running || origin == origins->cend())
                continue;
            // An undo that brought the row back as it was written leaves it as it was.
            const Storage::Interval &row = entry.row;
            if (origin->bornOfCorrection || !(origin->first == row))
                entry.source = RowSource::Corrected;
        }
    }
    if (const auto locked = Storage::InvoiceStore::overlapping(from, to, error, db)) {
        m_invoiced = *locked;
        for (TimesheetEntry &entry : m_entries) {
            const qint64 end = std::max(entry.row.end, entry.row.begin + 1);
            entry.locked = std::any_of(m_invoiced.cbegin(), m_invoiced.cend(), [&](const auto &p) {
                return p.begin < end && p.end > entry.row.begin;
            });
        }
    }
    const std::optional<QList<Storage::Screenshot>> shots =
        Storage::ScreenshotStore::createdFrom(from, to, error, db);
    if (!shots)
        return;
    const auto createdBefore = [](const Storage::Screenshot &shot, qint64 at) {
        return shot.dateCreated < at;
    };
    for (TimesheetEntry &entry : m_entries) {
        if (entry.row.type != desktopType)
            continue;
        const auto first = std::lower_bound(shots->cbegin(), shots->cend(),
                                            std::max(entry.row.begin, from), createdBefore);
        const auto last =
            std::lower_bound(first, shots->cend(), std::min(entry.row.end, to), createdBefore);
        entry.screenshots = QList<Storage::Screenshot>(first, last);
    }
}

QList<std::pair<int, QString>> Timesheet::projects(QSqlDatabase db)
{
    QList<std::pair<int, QString>> result;
    for (const Storage::Project &project :
         Storage::ProjectStore::projects(Storage::ProjectStore::Order::ById, nullptr, db))
        result.append({project.pid, project.name});
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    return result;
}

Timesheet::Billed Timesheet::taskTime(int tid, const QList<RunningInterval> &running)
{
    Billed time;
    for (const RunningInterval &interval : running) {
        if (interval.tid == tid && interval.end > interval.begin)
            time.billed += interval.end - interval.begin;
    }
    const QList<Storage::RecordStore::Booked> booked = Storage::RecordStore::bookedOf(tid);
    if (booked.isEmpty())
        return time;
    const QStringList titles = Storage::ProjectStore::billableTitles();
    for (const Storage::RecordStore::Booked &kind : booked) {
        if (isBillable(kind.type, kind.title, titles))
            time.billed += kind.seconds;
        else
            time.notBilled += kind.seconds;
    }
    return time;
}
