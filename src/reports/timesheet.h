#pragma once

#include "reports/rounding.h"
#include "storage/invoicestore.h"
#include "storage/recordstore.h"
#include "storage/screenshotstore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

class QLocale;

// The stretch of time a report covers: [from, to).
struct ReportRange
{
    enum Kind
    {
        Today,
        ThisWeek, // from the locale's first day of the week
        ThisMonth,
        LastMonth,
        Custom,
    };
    QDateTime from;
    QDateTime to;

    // now decides which day, week or month; custom takes the days first..last, both whole.
    static ReportRange of(Kind kind, const QDateTime &now, const QLocale &locale,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());
    static ReportRange days(QDate first, QDate last,
                            const QTimeZone &zone = QTimeZone::systemTimeZone());
};

// One activity row as the report reads it, or an interval of use not booked yet.
struct TimesheetRow : Storage::TaskInterval
{
    bool running = false; // an interval of use not booked yet; aid 0
};

// An interval of use not booked yet: the running one as far as it goes, or one that ended
// but whose row could not be written yet. Another process knows them from the checkpoint;
// the program that records them hands them in as they are this second.
using RunningInterval = Storage::RunningInterval;

// Asked at each read: the intervals not booked yet as they are now, oldest first.
using RunningSource = std::function<QList<RunningInterval>()>;

// Which rows a timesheet reads.
struct TimesheetFilter
{
    QString project; // a project by its name, as typed: exactly, with case; empty: all
    int pid = 0;     // a project by its id, as a list picks it; 0: all
    // Whether the intervals not booked yet come from the checkpoint, or are the ones given
    // here (no running one while the user is away).
    bool runningGiven = false;
    QList<RunningInterval> running;
    // How billed time is rounded; none given: the user's rule from the preferences.
    std::optional<Rounding> rounding;
};

// Where a row of the record comes from, as a client is told.
enum class RowSource
{
    Captured,  // time at the computer, as recorded
    Answered,  // an absence booked in "Welcome back..."
    Manual,    // added by hand
    Corrected, // changed by a correction since it was written
};

struct TimesheetEntry
{
    TimesheetRow row;
    qint64 seconds = 0; // the share of length inside the range
    bool billable = false;
    qint64 billedSeconds = 0; // billable seconds after the rounding rule; 0 when not billed
    qint64 cents = 0;         // billed seconds at the rate, rounded once; 0 without a rate
    QDate date;               // of the first second inside the range
    RowSource source = RowSource::Captured;
    // The screenshots taken in the row's seconds inside the range, oldest first: its
    // evidence. None for an absence or a row added by hand.
    QList<Storage::Screenshot> screenshots;
    bool locked = false; // a second of it is in an invoiced period
};

struct TimesheetTotals
{
    qint64 seconds = 0;
    qint64 billableSeconds = 0;
    qint64 billedSeconds = 0;       // the sum of the lines' billed seconds
    qint64 cents = 0;               // the sum of the lines' cents
    bool hasAmount = false;         // some of it has a rate
    QMap<QString, qint64> byColumn; // "Desktop", an absence's title, "Manual"

    void add(const TimesheetEntry &entry, qint64 seconds, qint64 billed, qint64 cents);
};

// One entry as a group holds it: the whole of it, or under a day its share of that day.
struct TimesheetLine
{
    int entry = 0; // index into Timesheet::entries()
    qint64 seconds = 0;
    qint64 billedSeconds = 0;
    qint64 cents = 0;
};

struct TimesheetGroup
{
    QString label;
    int id = 0; // pid or tid; 0 for a day
    QDate date; // grouping by day
    TimesheetTotals totals;
    QList<TimesheetLine> lines; // in the entries' order
    QList<TimesheetGroup> children;
};

// What a range of the record adds up to: each row's share of the range, whether it is
// billed, and its amount, with totals by project and task or by day and project.
class Timesheet
{
public:
    enum Grouping
    {
        ByProjectTask,
        ByDayProject,
    };

    // rows in any order; the entries come oldest first.
    static Timesheet compute(const QList<TimesheetRow> &rows, const ReportRange &range,
                             const QStringList &billableTitles,
                             const QTimeZone &zone = QTimeZone::systemTimeZone(),
                             const Rounding &rounding = {});
    // error set when the read failed.
    static Timesheet load(const ReportRange &range, const TimesheetFilter &filter = {},
                          QString *error = nullptr, QSqlDatabase db = QSqlDatabase::database());

    static bool isBillable(const QString &type, const QString &title,
                           const QStringList &billableTitles);

    // A task's whole record split by the same rule: what is billed and what is not.
    struct Billed
    {
        qint64 billed = 0;
        qint64 notBilled = 0;
    };
    // Those of running that are tid's are added.
    static Billed taskTime(int tid, const QList<RunningInterval> &running = {});
    static QString columnOf(const QString &type, const QString &title);
    // "captured", "answered", "manual" or "corrected", as the exports write it.
    static QString sourceName(RowSource source);
    // Every project's id and name, by name: what a timesheet can be narrowed to.
    static QList<std::pair<int, QString>> projects(QSqlDatabase db = QSqlDatabase::database());

    const ReportRange &range() const { return m_range; }
    const QTimeZone &zone() const { return m_zone; }
    const QList<TimesheetEntry> &entries() const { return m_entries; }
    const Rounding &rounding() const { return m_rounding; }
    // The invoiced periods that share a second with the range, oldest first.
    const QList<Storage::InvoicedRange> &invoiced() const { return m_invoiced; }
    const TimesheetTotals &totals() const { return m_totals; }
    // The columns present, "Desktop" first, then the rest by name.
    QStringList columns() const;
    QList<TimesheetGroup> groups(Grouping grouping) const;
    // Seconds per local day and project, every day of the range, for the chart.
    QMap<QDate, QMap<QString, qint64>> secondsPerDay() const;

private:
    struct Piece
    {
        int entry;
        QDate date;
        qint64 seconds;
        qint64 billed;
        qint64 cents;
    };
    QList<Piece> pieces() const; // each entry cut at local midnights
    void roundBilled();          // fills each entry's billed seconds and cents by the rule
    // What the record knows of each entry beyond its row: whether a correction changed it,
    // whether it is invoiced, and its screenshots.
    void addEvidence(QSqlDatabase db, QString *error);
    // The day of a second in the range, and where the next day begins: looked up in the
    // midnights of the range, worked out once, since a time zone's rules are slow to ask.
    int dayIndex(qint64 secs) const;

    QDate m_firstDay;
    QList<qint64> m_midnights; // of each day of the range, and of the day after it

    ReportRange m_range;
    QTimeZone m_zone;
    QList<TimesheetEntry> m_entries;
    TimesheetTotals m_totals;
    Rounding m_rounding;
    QList<Storage::InvoicedRange> m_invoiced;
};
