#pragma once

#include <QString>

class QSqlDatabase;

namespace Storage {

inline constexpr char DatabaseFileName[] = "tolvy.db";
inline constexpr char FatalOpenMessage[] =
    "Failed to connect to the database, can not continue, check file permissions.";

struct OpenResult
{
    enum Status
    {
        Opened,     // ready; the schema and default rows are there
        CannotOpen, // the file cannot be created, opened, read or written
        NotOurs,    // a database of another program: left exactly as it was
        TooNew,     // ours, from a newer version of the program: left exactly as it was
    };
    Status status = CannotOpen;
    QString detail;             // why, for the log and the message box
    bool createdSchema = false; // the file had none of the tables and got them
};

// Opens db on the file at path. A new or empty file gets the schema and the default
// project and task, in one transaction; a file that has the tables keeps its rows and is
// brought to the latest version of the schema (PRAGMA user_version).
OpenResult openDatabase(QSqlDatabase &db, const QString &path);

// Another connection to a file of ours that openDatabase() has opened, for a worker: made
// and used on that worker's thread only (SQLite's connections are per thread), with the
// same synchronous commits, waiting a while for the other connection's writes. False with
// error set when it cannot be opened.
bool openWorkerConnection(QSqlDatabase &db, const QString &path, QString *error);

// Queries on the default connection.
// Bumped at every openDatabase(): what is kept for one connection is never taken for
// another's, even at the same address.
int openGeneration();

// Whether the file has the table: one opened read-only may be of an older version.
bool hasTable(QSqlDatabase db, const QString &name);

} // namespace Storage
