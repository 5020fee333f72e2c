#include "reports/timesheet.h"

#include "core/prorata.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QLocale>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

const QString desktopType = QStringLiteral("Desktop");
const QString manualType = QStringLiteral("Manual");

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

void TimesheetTotals::add(const TimesheetEntry &entry, qint64 share, double shareAmount)
{
    seconds += share;
    if (entry.billable)
        billableSeconds += share;
    if (entry.row.rate) {
        hasAmount = true;
        amount += shareAmount;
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
    return title.isEmpty() ? type : title;
}

Timesheet Timesheet::compute(const QList<TimesheetRow> &rows, const ReportRange &range,
                             const QStringList &billableTitles, const QTimeZone &zone)
{
    Timesheet sheet;
    sheet.m_range = range;
    sheet.m_zone = zone;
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
        if (row.rate && entry.billable)
            entry.amount = double(entry.seconds) * *row.rate / 3600.0;
        entry.date = sheet.m_firstDay.addDays(sheet.dayIndex(first));
        sheet.m_entries << entry;
    }
    std::stable_sort(sheet.m_entries.begin(), sheet.m_entries.end(),
                     [](const TimesheetEntry &a, const TimesheetEntry &b) {
                         return a.row.begin != b.row.begin ? a.row.begin < b.row.begin
                                                           : a.row.aid < b.row.aid;
                     });
    for (const TimesheetEntry &entry : std::as_const(sheet.m_entries))
        sheet.m_totals.add(entry, entry.seconds, entry.amount);
    return sheet;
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
            result.append({i, entry.date, entry.seconds, entry.amount});
            continue;
        }
        qint64 at = std::max(row.begin, from);
        const qint64 last = std::min(row.end, to);
        while (at < last) {
            const int index = dayIndex(at);
            const QDate day = m_firstDay.addDays(index);
            const qint64 next = std::min(last, m_midnights.value(index + 1, last));
            const qint64 share = bookedUpTo(row, next) - bookedUpTo(row, at);
            const double amount =
                entry.seconds > 0 ? entry.amount * double(share) / double(entry.seconds) : 0.0;
            result.append({i, day, share, amount});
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
            group->totals.add(entry, piece.seconds, piece.amount);
            if (group->entries.isEmpty() || group->entries.constLast() != piece.entry)
                group->entries << piece.entry;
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

namespace {

bool hasTable(QSqlDatabase db, const QString &name)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :n"));
    query.bindValue(QStringLiteral(":n"), name);
    return Storage::execQuery(query) && query.next();
}

} // namespace

Timesheet Timesheet::load(const ReportRange &range, const QString &project, QString *error,
                          QSqlDatabase db)
{
    // A file opened read-only by an older version has no rates yet: no amounts then.
    const bool rates = hasTable(db, QStringLiteral("project_rates"));
    QString sql = QStringLiteral(
        "SELECT a.aid, a.tid, t.pid, p.name, t.title, a.begin, a.end, a.length, a.type, a.title, "
        "a.description, %1 FROM activity a JOIN tasks t ON t.tid = a.tid "
        "JOIN projects p ON p.pid = t.pid %2 "
        "WHERE a.begin < :to AND (a.end > :from OR a.begin >= :from2) %3 "
        "ORDER BY a.begin, a.aid");
    sql = sql.arg(rates ? QStringLiteral("COALESCE(tr.rate, pr.rate)") : QStringLiteral("NULL"),
                  rates ? QStringLiteral("LEFT JOIN task_rates tr ON tr.tid = a.tid "
                                         "LEFT JOIN project_rates pr ON pr.pid = t.pid")
                        : QString(),
                  project.isEmpty() ? QString() : QStringLiteral("AND p.name = :project"));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    query.bindValue(QStringLiteral(":from"), range.from.toSecsSinceEpoch());
    query.bindValue(QStringLiteral(":from2"), range.from.toSecsSinceEpoch());
    query.bindValue(QStringLiteral(":to"), range.to.toSecsSinceEpoch());
    if (!project.isEmpty())
        query.bindValue(QStringLiteral(":project"), project);
    QList<TimesheetRow> rows;
    if (Storage::execQuery(query, error)) {
        while (query.next()) {
            TimesheetRow row;
            row.aid = query.value(0).toInt();
            row.tid = query.value(1).toInt();
            row.pid = query.value(2).toInt();
            row.project = query.value(3).toString();
            row.task = query.value(4).toString();
            row.begin = query.value(5).toLongLong();
            row.end = query.value(6).toLongLong();
            row.length = query.value(7).toLongLong();
            row.type = query.value(8).toString();
            row.title = query.value(9).toString();
            row.description = query.value(10).toString();
            if (!query.value(11).isNull())
                row.rate = query.value(11).toDouble();
            rows << row;
        }
    }
    return compute(rows, range, rates ? Rates::billableTitles(db) : DefaultBillableTitles);
}

Timesheet::Billed Timesheet::taskTime(int tid)
{
    Billed time;
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT type, title, Total(length) FROM activity WHERE tid = :tid "
                                 "GROUP BY type, title"));
    query.bindValue(QStringLiteral(":tid"), tid);
    if (!Storage::execQuery(query))
        return time;
    const QStringList titles = Rates::billableTitles();
    while (query.next()) {
        const qint64 seconds = query.value(2).toLongLong();
        if (isBillable(query.value(0).toString(), query.value(1).toString(), titles))
            time.billed += seconds;
        else
            time.notBilled += seconds;
    }
    return time;
}

namespace Rates {

namespace {

std::optional<double> rateOf(const QString &sql, int id)
{
    QSqlQuery query;
    query.prepare(sql);
    query.bindValue(QStringLiteral(":id"), id);
    if (Storage::execQuery(query) && query.next() && !query.value(0).isNull())
        return query.value(0).toDouble();
    return std::nullopt;
}

bool setRate(const QString &insert, const QString &remove, int id, std::optional<double> rate,
             QString *error)
{
    QSqlQuery query;
    query.prepare(rate ? insert : remove);
    if (rate)
        query.bindValue(QStringLiteral(":rate"), *rate);
    query.bindValue(QStringLiteral(":id"), id);
    return Storage::execQuery(query, error);
}

} // namespace

std::optional<double> projectRate(int pid)
{
    return rateOf(QStringLiteral("SELECT rate FROM project_rates WHERE pid = :id"), pid);
}

std::optional<double> taskRate(int tid)
{
    return rateOf(QStringLiteral("SELECT rate FROM task_rates WHERE tid = :id"), tid);
}

bool setProjectRate(int pid, std::optional<double> rate, QString *error)
{
    return setRate(
        QStringLiteral("INSERT OR REPLACE INTO project_rates (pid, rate) VALUES (:id, :rate)"),
        QStringLiteral("DELETE FROM project_rates WHERE pid = :id"), pid, rate, error);
}

bool setTaskRate(int tid, std::optional<double> rate, QString *error)
{
    return setRate(
        QStringLiteral("INSERT OR REPLACE INTO task_rates (tid, rate) VALUES (:id, :rate)"),
        QStringLiteral("DELETE FROM task_rates WHERE tid = :id"), tid, rate, error);
}

QStringList billableTitles(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT title FROM billable_titles ORDER BY title"));
    if (!Storage::execQuery(query))
        return Timesheet::DefaultBillableTitles;
    QStringList titles;
    while (query.next())
        titles << query.value(0).toString();
    return titles;
}

bool setBillableTitles(const QStringList &titles, QString *error)
{
    Storage::ScopedTransaction transaction;
    if (!transaction.begun()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    QSqlQuery clear;
    clear.prepare(QStringLiteral("DELETE FROM billable_titles"));
    if (!Storage::execQuery(clear, error))
        return false;
    for (const QString &title : titles) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO billable_titles (title) VALUES (:t)"));
        insert.bindValue(QStringLiteral(":t"), title.trimmed());
        if (!title.trimmed().isEmpty() && !Storage::execQuery(insert, error))
            return false;
    }
    return transaction.commit(error);
}

} // namespace Rates
