#include "storage/invoicestore.h"

#include "storage/sqlerror.h"

#include <QSqlQuery>
#include <QVariant>

namespace Storage::InvoiceStore {

qint64 mark(qint64 begin, qint64 end, qint64 markedAt, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO invoiced (begin, end, marked_at) VALUES (?, ?, ?)"));
    query.addBindValue(begin);
    query.addBindValue(end);
    query.addBindValue(markedAt);
    if (!execQuery(query, error))
        return 0;
    return query.lastInsertId().toLongLong();
}

bool unmark(qint64 iid, QString *error)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM invoiced WHERE iid = ?"));
    query.addBindValue(iid);
    return execQuery(query, error);
}

std::optional<QList<InvoicedRange>> overlapping(qint64 begin, qint64 end, QString *error,
                                                QSqlDatabase db)
{
    QList<InvoicedRange> result;
    if (!db.tables().contains(QStringLiteral("invoiced")))
        return result;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT iid, begin, end, marked_at FROM invoiced WHERE begin < ? "
                                 "AND end > ? ORDER BY begin, iid"));
    query.addBindValue(end);
    query.addBindValue(begin);
    if (!execQuery(query, error))
        return std::nullopt;
    while (query.next())
        result.append({query.value(0).toLongLong(), query.value(1).toLongLong(),
                       query.value(2).toLongLong(), query.value(3).toLongLong()});
    return result;
}

} // namespace Storage::InvoiceStore
