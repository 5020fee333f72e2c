#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Storage {

// One transaction on a connection, rolled back unless committed: a write of several
// statements lands whole or not at all, whichever way the function returns.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(QSqlDatabase db = QSqlDatabase::database());
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;

    // False when the transaction could not begin; error then says why.
    bool begun() const { return m_begun; }
    bool commit(QString *error = nullptr);
    const QString &error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_begun = false;
    bool m_done = false;
    QString m_error;
};

} // namespace Storage
