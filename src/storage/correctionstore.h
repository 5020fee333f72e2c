#pragma once

#include "storage/recordstore.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Storage {

// One correction of the record as it was kept: when, which, the rows it took away and the
// rows it put in their place.
struct Correction
{
    qint64 cid = 0;
    qint64 at = 0;  // seconds since the epoch
    QString action; // "edit", "move", "split", "merge", "delete", "add", "undo", "redo",
                    // "unlock"
    QString text;   // what the user saw it called ("Split Interval")
    QList<Interval> before;
    QList<Interval> after;
};

// How a row was first written, as far as the corrections know it.
struct Origin
{
    bool bornOfCorrection = false; // a split's new half: never written by the recorder
    Interval first;                // otherwise: the row as it was before its first change
};

// Every statement on the corrections table; the default connection unless one is given.
namespace CorrectionStore {

// Keeps one correction; in the caller's transaction, so that it lands with the rows.
bool record(Correction &correction, QString *error = nullptr);
// The corrections that took or put the row aid, oldest first; none when the read failed.
std::optional<QList<Correction>> history(int aid, QString *error = nullptr);
// Of the rows corrections have touched in [from, to), how each was first written, by aid.
// Empty for a file without the table.
std::optional<QHash<int, Origin>> origins(qint64 from, qint64 to, QString *error = nullptr,
                                          QSqlDatabase db = QSqlDatabase::database());

} // namespace CorrectionStore

} // namespace Storage
