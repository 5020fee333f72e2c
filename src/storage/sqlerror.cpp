#include "storage/sqlerror.h"

#include "app/logging.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Storage {

bool execQuery(QSqlQuery &query, QString *errorText)
{
    if (query.exec())
        return true;
    const QString text = query.lastError().text();
    qCWarning(lcStorage).noquote() << '"' + text + '"' << "in" << query.lastQuery();
    if (errorText)
        *errorText = text;
    return false;
}

} // namespace Storage
