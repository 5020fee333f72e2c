#include "storage/sqlerror.h"

#include "core/logging.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Storage {

bool execQuery(QSqlQuery &query, QString *errorText)
{
    // A statement that could not be prepared keeps the reason ("no such table", "file is
    // not a database"); exec() would replace it with a bare "No query".
    const QSqlError prepared = query.lastError();
    if (query.exec())
        return true;
    const QString text = prepared.isValid() ? prepared.text() : query.lastError().text();
    qCWarning(lcStorage).noquote() << '"' + text + '"' << "in" << query.lastQuery();
    if (errorText)
        *errorText = text;
    return false;
}

} // namespace Storage
