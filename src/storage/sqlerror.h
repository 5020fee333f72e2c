#pragma once

#include <QString>

class QSqlQuery;

namespace Storage {

// Runs a prepared query. On failure the error goes to the log and is returned in
// errorText (when given), so the caller can show it where the user should know.
bool execQuery(QSqlQuery &query, QString *errorText = nullptr);

} // namespace Storage
