#pragma once

#include "storage/correctionstore.h"
#include "storage/invoicestore.h"
#include "storage/recordstore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QUndoStack;

// Corrections of the record by hand: edit, move, split, merge, delete and add. Each is one
// transaction and one step of the undo stack. None lets two rows cover the same second:
// a correction that would is refused, and the error names the row in the way.
class RecordCorrections : public QObject
{
    Q_OBJECT

public:
    explicit RecordCorrections(QObject *parent = nullptr);
    ~RecordCorrections() override;

    QUndoStack *undoStack() const { return m_stack; }
    // The first second the program has not booked yet (the running interval, an absence
    // still asked about): no correction reaches it. None: no limit.
    void setUnbookedFrom(std::function<std::optional<qint64>()> unbookedFrom);

    // Each false with error set, and nothing changed, when refused or failed.
    bool edit(const Storage::Interval &changed, QString *error);
    bool move(int aid, int tid, QString *error);
    bool split(int aid, qint64 at, QString *error);
    // first and second touch (first ends where second begins) and belong to one task.
    bool merge(int first, int second, QString *error);
    bool remove(int aid, QString *error);
    // Several rows in one step: all go, or none.
    bool remove(const QList<int> &aids, QString *error);
    // A "Manual" row; its aid, or 0.
    int add(const Storage::Interval &manual, QString *error);
    // The begin of the latest whole hour of the clock that ends by now and before the time
    // not booked yet, and that no row overlaps: where a manual interval fits. Searched back
    // a fortnight; none when the record is full that far.
    std::optional<qint64> freeHour(qint64 now) const;
    // The free time beside the row aid on its day, where a manual interval fits beside it:
    // from its end to the next row or midnight, else from the previous row or midnight to
    // its begin; never past now nor the time not booked yet. None when rows touch it on
    // both sides, or there is no such row.
    std::optional<std::pair<qint64, qint64>> gapBeside(int aid, qint64 now) const;

    // Locks [begin, end) against every correction, as invoiced; refused when it reaches the
    // time not booked yet. The period's iid, or 0 with error set.
    qint64 markInvoiced(qint64 begin, qint64 end, QString *error);
    // Unlocks the period; kept among the corrections, since its rows may change after.
    bool unlock(const Storage::InvoicedRange &period, QString *error);
    // What was done to the row aid, oldest first; none when it cannot be read.
    std::optional<QList<Storage::Correction>> history(int aid, QString *error) const;

Q_SIGNALS:
    // The record changed, by a correction or by its undo or redo: views read it again.
    void changed();
    // An undo or a redo could not be written.
    void failed(const QString &text);

private:
    class Command;
    bool apply(const QString &action, const QString &text, const QList<Storage::Interval> &before,
               QList<Storage::Interval> after, QString *error, int *firstNew = nullptr);
    bool check(const QList<Storage::Interval> &before, const QList<Storage::Interval> &after,
               QString *error) const;

    QUndoStack *m_stack;
    std::function<std::optional<qint64>()> m_unbookedFrom;
};
