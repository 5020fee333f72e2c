#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Storage {

// A period the user has invoiced: no correction may touch a second of [begin, end).
struct InvoicedRange
{
    qint64 iid = 0;
    qint64 begin = 0;
    qint64 end = 0;
    qint64 markedAt = 0; // when it was marked, seconds since the epoch
};

// Every statement on the invoiced table; the default connection unless one is given.
namespace InvoiceStore {

// The new row's iid, or 0 with error set.
qint64 mark(qint64 begin, qint64 end, qint64 markedAt, QString *error = nullptr);
bool unmark(qint64 iid, QString *error = nullptr);
// The periods that share a second with [begin, end), by begin; none when the read failed.
// A file without the table (an older version's, opened read-only) has none.
std::optional<QList<InvoicedRange>> overlapping(qint64 begin, qint64 end, QString *error = nullptr,
                                                QSqlDatabase db = QSqlDatabase::database());

} // namespace InvoiceStore

} // namespace Storage
