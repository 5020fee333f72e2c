#include "storage/transaction.h"

#include <QSqlError>

namespace Storage {

ScopedTransaction::ScopedTransaction(QSqlDatabase db) : m_db(db)
{
    m_begun = m_db.transaction();
    if (!m_begun)
        m_error = m_db.lastError().text();
}

ScopedTransaction::~ScopedTransaction()
{
    if (m_begun && !m_done)
        m_db.rollback();
}

bool ScopedTransaction::commit(QString *error)
{
    if (!m_begun) {
        if (error)
            *error = m_error;
        return false;
    }
    m_done = true;
    if (m_db.commit())
        return true;
    m_error = m_db.lastError().text();
    if (error)
        *error = m_error;
    m_db.rollback();
    return false;
}

} // namespace Storage
