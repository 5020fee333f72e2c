#include "activity/recordcorrections.h"

#include "core/prorata.h"
#include "storage/correctionstore.h"
#include "storage/invoicestore.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"
#include "storage/sqlerror.h"
#include "storage/transaction.h"

#include <QDateTime>
#include <QLocale>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

using Storage::Interval;
namespace RecordStore = Storage::RecordStore;

namespace {

QString timeText(qint64 secs)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(secs), QLocale::ShortFormat);
}

// How the user finds the row again: its kind, title and times.
QString describe(const Interval &row)
{
    const QString kind = row.title.isEmpty() || row.title == row.type
                             ? QStringLiteral("\"%1\"").arg(row.type)
                             : QStringLiteral("\"%1\" (%2)").arg(row.type, row.title);
    return QObject::tr("%1 from %2 to %3").arg(kind, timeText(row.begin), timeText(row.end));
}

// Each statement of a write in order; false at the first that fails.
bool removeRows(const QList<Interval> &rows, QString *error)
{
    for (const Interval &row : rows) {
        if (!RecordStore::remove(row.aid, error))
            return false;
    }
    return true;
}

// Rows with an aid keep it, so that an undo brings back the very row; the others get a
// new one, written back into rows.
bool insertRows(QList<Interval> &rows, QString *error)
{
    for (Interval &row : rows) {
        if (!RecordStore::insert(row, error))
            return false;
    }
    return true;
}

// Replaces the rows before with the rows after, and keeps the correction, in one
// transaction.
bool replaceRows(const QString &action, const QString &text, const QList<Interval> &before,
                 QList<Interval> &after, QString *error)
{
    Storage::ScopedTransaction transaction;
    if (!transaction.begun()) {
        *error = transaction.error();
        return false;
    }
    QList<Interval> written = after;
    if (!removeRows(before, error) || !insertRows(written, error))
        return false;
    Storage::Correction kept{0, QDateTime::currentSecsSinceEpoch(), action, text, before, written};
    if (!Storage::CorrectionStore::record(kept, error) || !transaction.commit(error))
        return false;
    after = written;
    return true;
}

QString periodText(const Storage::InvoicedRange &range)
{
    return QObject::tr("%1 to %2").arg(timeText(range.begin), timeText(range.end));
}

// Refused when a row before or after shares a second with an invoiced period.
bool outsideInvoiced(const QList<Interval> &before, const QList<Interval> &after, QString *error)
{
    for (const QList<Interval> *rows : {&before, &after}) {
        for (const Interval &row : *rows) {
            // A row of no length still sits at its begin.
            const std::optional<QList<Storage::InvoicedRange>> locked =
                Storage::InvoiceStore::overlapping(row.begin, std::max(row.end, row.begin + 1),
                                                   error);
            if (!locked)
                return false;
            if (!locked->isEmpty()) {
                *error = QObject::tr("This touches the invoiced period %1; unlock it first.")
                             .arg(periodText(locked->constFirst()));
                return false;
            }
        }
    }
    return true;
}

} // namespace

// A correction as the rows it takes away and the rows it puts in their place.
class RecordCorrections::Command : public QUndoCommand
{
public:
    Command(RecordCorrections *owner, const QString &text, QList<Interval> before,
            QList<Interval> after)
        : QUndoCommand(text), m_owner(owner), m_before(std::move(before)), m_after(std::move(after))
    {
    }

    // The first redo is the correction itself, written before the command was pushed.
    void redo() override
    {
        if (std::exchange(m_written, false))
            return;
        if (!m_applied)
            m_applied = run(QStringLiteral("redo"), m_before, m_after);
    }
    void undo() override
    {
        if (m_applied)
            m_applied = !run(QStringLiteral("undo"), m_after, m_before);
    }

private:
    bool run(const QString &action, const QList<Interval> &out, QList<Interval> &in)
    {
        QString error;
        const bool done =
            outsideInvoiced(out, in, &error) && replaceRows(action, text(), out, in, &error);
        if (!done) {
            Q_EMIT m_owner->failed(
                QObject::tr("\"%1\" could not be undone or redone: %2").arg(text(), error));
            // The stack has stepped past this command all the same: it steps back once the
            // step is over, so that what it offers is what the record holds.
            QUndoStack *stack = m_owner->undoStack();
            const int before = stack->index();
            const int after = action == QLatin1String("undo") ? before - 1 : before + 1;
            QMetaObject::invokeMethod(
                stack,
                [stack, before, after] {
                    if (stack->index() == after)
                        stack->setIndex(before);
                },
                Qt::QueuedConnection);
        }
        Q_EMIT m_owner->changed();
        return done;
    }

    RecordCorrections *m_owner;
    QList<Interval> m_before;
    QList<Interval> m_after;
    bool m_written = true;
    bool m_applied = true; // the rows after are the ones in the record
};

RecordCorrections::RecordCorrections(QObject *parent)
    : QObject(parent), m_stack(new QUndoStack(this))
{
}

RecordCorrections::~RecordCorrections() = default;

void RecordCorrections::setUnbookedFrom(std::function<std::optional<qint64>()> unbookedFrom)
{
    m_unbookedFrom = std::move(unbookedFrom);
}

std::optional<qint64> RecordCorrections::freeHour(qint64 now) const
{
    const std::optional<qint64> open = m_unbookedFrom ? m_unbookedFrom() : std::nullopt;
    const qint64 limit = open ? std::min(now, *open) : now;
    const QDateTime last = QDateTime::fromSecsSinceEpoch(limit);
    qint64 end = QDateTime(last.date(), QTime(last.time().hour(), 0)).toSecsSinceEpoch();
    const qint64 oldest = end - 14 * 24 * 3600;
    const std::optional<QList<Interval>> rows = RecordStore::overlapping(oldest, end);
    if (!rows)
        return std::nullopt;
    for (; end > oldest; end -= 3600) {
        const qint64 begin = end - 3600;
        const bool taken = std::any_of(rows->cbegin(), rows->cend(), [&](const Interval &row) {
            return row.begin < end && row.end > begin;
        });
        if (!taken)
            return begin;
    }
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> RecordCorrections::gapBeside(int aid, qint64 now) const
{
    const std::optional<Interval> row = RecordStore::interval(aid);
    if (!row)
        return std::nullopt;
    const std::optional<qint64> open = m_unbookedFrom ? m_unbookedFrom() : std::nullopt;
    const qint64 limit = open ? std::min(now, *open) : now;
    const std::optional<RecordStore::Neighbours> around = RecordStore::neighbours(*row);
    if (!around)
        return std::nullopt;
    // Within the row's day, as the timesheet shows days: not a night up to the next morning.
    const QDate lastDay = QDateTime::fromSecsSinceEpoch(row->end - 1).date();
    const qint64 midnightAfter = lastDay.addDays(1).startOfDay().toSecsSinceEpoch();
    const qint64 midnightBefore =
        QDateTime::fromSecsSinceEpoch(row->begin).date().startOfDay().toSecsSinceEpoch();
    if (!around->endTaken) {
        qint64 end = std::min(midnightAfter, limit);
        if (around->nextBegin)
            end = std::min(end, *around->nextBegin);
        if (end > row->end)
            return std::pair{row->end, end};
    }
    if (!around->beginTaken) {
        qint64 begin = midnightBefore;
        if (around->previousEnd)
            begin = std::max(begin, *around->previousEnd);
        const qint64 end = std::min(row->begin, limit);
        if (end > begin)
            return std::pair{begin, end};
    }
    return std::nullopt;
}

bool RecordCorrections::check(const QList<Interval> &before, const QList<Interval> &after,
                              QString *error) const
{
    const std::optional<qint64> open = m_unbookedFrom ? m_unbookedFrom() : std::nullopt;
    for (const Interval &row : after) {
        if (row.end <= row.begin) {
            *error = tr("An interval must end after it begins.");
            return false;
        }
        if (!Storage::ProjectStore::taskExists(row.tid)) {
            *error = tr("There is no such task.");
            return false;
        }
        if (open && row.end > *open) {
            *error = tr("The time from %1 on is not booked yet; it cannot be corrected.")
                         .arg(timeText(*open));
            return false;
        }
        const std::optional<QList<Interval>> others =
            RecordStore::overlapping(row.begin, row.end, error);
        if (!others)
            return false;
        for (const Interval &other : *others) {
            const auto same = [&](const Interval &r) { return r.aid == other.aid; };
            if (std::any_of(before.begin(), before.end(), same))
                continue;
            *error = tr("This would overlap the interval %1.").arg(describe(other));
            return false;
        }
    }
    // The new rows among themselves.
    for (int i = 0; i < after.size(); ++i) {
        for (int j = i + 1; j < after.size(); ++j) {
            if (after[i].begin < after[j].end && after[j].begin < after[i].end) {
                *error = tr("This would overlap the interval %1.").arg(describe(after[j]));
                return false;
            }
        }
    }
    return true;
}

bool RecordCorrections::apply(const QString &action, const QString &text,
                              const QList<Interval> &before, QList<Interval> after, QString *error,
                              int *firstNew)
{
    if (!check(before, after, error) || !outsideInvoiced(before, after, error))
        return false;
    if (!replaceRows(action, text, before, after, error))
        return false;
    if (firstNew)
        *firstNew = after.isEmpty() ? 0 : after.constLast().aid;
    m_stack->push(new Command(this, text, before, after));
    Q_EMIT changed();
    return true;
}

namespace {

std::optional<Interval> readOrSay(int aid, QString *error)
{
    std::optional<Interval> row = RecordStore::interval(aid);
    if (!row)
        *error = QObject::tr("The interval is no longer in the record.");
    return row;
}

} // namespace

bool RecordCorrections::edit(const Interval &changed, QString *error)
{
    const std::optional<Interval> row = readOrSay(changed.aid, error);
    if (!row)
        return false;
    Interval after = changed;
    after.type = row->type;
    // A row's length is what it books: a new range books all of it; a row kept as it was
    // keeps what it booked.
    after.length = changed.begin == row->begin && changed.end == row->end
                       ? row->length
                       : changed.end - changed.begin;
    if (after == *row)
        return true;
    return apply(QStringLiteral("edit"), tr("Edit Interval"), {*row}, {after}, error);
}

bool RecordCorrections::move(int aid, int tid, QString *error)
{
    const std::optional<Interval> row = readOrSay(aid, error);
    if (!row)
        return false;
    Interval after = *row;
    after.tid = tid;
    return apply(QStringLiteral("move"), tr("Move Interval"), {*row}, {after}, error);
}

bool RecordCorrections::split(int aid, qint64 at, QString *error)
{
    const std::optional<Interval> row = readOrSay(aid, error);
    if (!row)
        return false;
    if (at <= row->begin || at >= row->end) {
        *error = tr("Split at a time between %1 and %2.")
                     .arg(timeText(row->begin + 1), timeText(row->end - 1));
        return false;
    }
    Interval first = *row, second = *row;
    first.end = second.begin = at;
    // An older row that booked less than its range keeps its total, shared pro rata.
    first.length = proRata(row->length, at - row->begin, row->end - row->begin);
    second.length = row->length - first.length;
    second.aid = 0;
    return apply(QStringLiteral("split"), tr("Split Interval"), {*row}, {first, second}, error);
}

bool RecordCorrections::merge(int firstAid, int secondAid, QString *error)
{
    std::optional<Interval> first = readOrSay(firstAid, error);
    std::optional<Interval> second = first ? readOrSay(secondAid, error) : std::nullopt;
    if (!first || !second)
        return false;
    if (second->begin < first->begin)
        std::swap(first, second);
    if (first->end != second->begin || first->tid != second->tid || first->type != second->type) {
        *error = tr("Only two intervals of one task and one kind that touch can be merged.");
        return false;
    }
    Interval merged = *first;
    merged.end = second->end;
    merged.length = first->length + second->length;
    if (merged.title.isEmpty())
        merged.title = second->title;
    if (second->description != first->description && !second->description.isEmpty())
        merged.description = first->description.isEmpty()
                                 ? second->description
                                 : first->description + QStringLiteral("; ") + second->description;
    return apply(QStringLiteral("merge"), tr("Merge Intervals"), {*first, *second}, {merged},
                 error);
}

bool RecordCorrections::remove(int aid, QString *error)
{
    const std::optional<Interval> row = readOrSay(aid, error);
    if (!row)
        return false;
    return apply(QStringLiteral("delete"), tr("Delete Interval"), {*row}, {}, error);
}

bool RecordCorrections::remove(const QList<int> &aids, QString *error)
{
    QList<Interval> rows;
    for (const int aid : aids) {
        const std::optional<Interval> row = readOrSay(aid, error);
        if (!row)
            return false;
        rows << *row;
    }
    return apply(QStringLiteral("delete"),
                 rows.size() == 1 ? tr("Delete Interval") : tr("Delete Intervals"), rows, {},
                 error);
}

int RecordCorrections::add(const Interval &manual, QString *error)
{
    Interval row = manual;
    row.aid = 0;
    row.type = QStringLiteral("Manual");
    row.length = row.end - row.begin;
    int aid = 0;
    return apply(QStringLiteral("add"), tr("Add Interval"), {}, {row}, error, &aid) ? aid : 0;
}

qint64 RecordCorrections::markInvoiced(qint64 begin, qint64 end, QString *error)
{
    if (end <= begin) {
        *error = tr("An invoiced period must end after it begins.");
        return 0;
    }
    const std::optional<qint64> open = m_unbookedFrom ? m_unbookedFrom() : std::nullopt;
    if (open && end > *open) {
        // Time booked later would land in a period the client has already been billed for.
        *error = tr("The time from %1 on is not booked yet; it cannot be invoiced.")
                     .arg(timeText(*open));
        return 0;
    }
    Storage::ScopedTransaction transaction;
    if (!transaction.begun()) {
        *error = transaction.error();
        return 0;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 iid = Storage::InvoiceStore::mark(begin, end, now, error);
    Storage::Correction kept{
        0,
        now,
        QStringLiteral("invoice"),
        tr("Mark as Invoiced: %1").arg(periodText(Storage::InvoicedRange{iid, begin, end, now})),
        {},
        {}};
    if (!iid || !Storage::CorrectionStore::record(kept, error) || !transaction.commit(error))
        return 0;
    Q_EMIT changed();
    return iid;
}

bool RecordCorrections::unlock(const Storage::InvoicedRange &period, QString *error)
{
    Storage::ScopedTransaction transaction;
    if (!transaction.begun()) {
        *error = transaction.error();
        return false;
    }
    Storage::Correction kept{0,
                             QDateTime::currentSecsSinceEpoch(),
                             QStringLiteral("unlock"),
                             tr("Unlock: %1").arg(periodText(period)),
                             {},
                             {}};
    if (!Storage::InvoiceStore::unmark(period.iid, error) ||
        !Storage::CorrectionStore::record(kept, error) || !transaction.commit(error))
        return false;
    Q_EMIT changed();
    return true;
}

std::optional<QList<Storage::Correction>> RecordCorrections::history(int aid, QString *error) const
{
    return Storage::CorrectionStore::history(aid, error);
}
