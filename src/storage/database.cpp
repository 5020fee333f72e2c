#include "storage/database.h"
#include "storage/transaction.h"

#include "core/logging.h"
#include "storage/projectstore.h"
#include "storage/sqlerror.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace Storage {

namespace {

struct TableDef
{
    const char *name;
    const char *create;
    QStringList columns;
};

// Readers take SELECT * rows by position: the column order is part of the file format.
const TableDef tables[] = {
    {"activity",
     "CREATE TABLE activity (aid INTEGER PRIMARY KEY AUTOINCREMENT,tid INTEGER,begin "
     "INTEGER,end INTEGER,length INTEGER,title TEXT,description TEXT, type TEXT)",
     {"aid", "tid", "begin", "end", "length", "title", "description", "type"}},
    {"projects",
     "CREATE TABLE projects (description TEXT, pid INTEGER PRIMARY KEY, name TEXT, date_created "
     "NUMERIC)",
     {"description", "pid", "name", "date_created"}},
    {"screenshots",
     "CREATE TABLE screenshots(window_id TEXT,window_name TEXT,thumbnail_filename "
     "TEXT, sid INTEGER PRIMARY KEY AUTOINCREMENT,filename TEXT,date_created "
     "NUMERIC,date_modified NUMERIC,size INTEGER DEFAULT(0));",
     {"window_id", "window_name", "thumbnail_filename", "sid", "filename", "date_created",
      "date_modified", "size"}},
    {"tasks",
     "CREATE TABLE tasks (tid INTEGER PRIMARY KEY AUTOINCREMENT,title TEXT,description "
     "TEXT,date_created INTEGER,pid INTEGER,complete INTEGER DEFAULT (0),active INTEGER "
     "DEFAULT (0));",
     {"tid", "title", "description", "date_created", "pid", "complete", "active"}},
};

// Each step of the schema after the original (user_version 0), in order: step i brings
// a file to version i + 1, its last statement saying so. Only new tables, and new columns
// after ours: readers of the four tables take rows by position.
const std::vector<const char *> migrationSteps[] = {
    // 1: the running interval of use, rewritten every few seconds, so that a crash loses
    // at most those; booked and emptied at the next start. Before it, oldest first, the
    // intervals that ended while their rows could not be written (a full disk).
    {"CREATE TABLE IF NOT EXISTS activity_checkpoint (tid INTEGER, begin INTEGER, end INTEGER)",
     "PRAGMA user_version = 1"},
    // 2: hourly rates, a project's and a task's own that overrides it, and the titles of
    // absences that are billed. Tables of their own, so the rows of the four stay as
    // they were.
    {"CREATE TABLE IF NOT EXISTS project_rates (pid INTEGER PRIMARY KEY, rate REAL NOT NULL)",
     "CREATE TABLE IF NOT EXISTS task_rates (tid INTEGER PRIMARY KEY, rate REAL NOT NULL)",
     "CREATE TABLE IF NOT EXISTS billable_titles (title TEXT PRIMARY KEY)",
     "INSERT OR IGNORE INTO billable_titles (title) VALUES ('Work'), ('Other')",
     "PRAGMA user_version = 2"},
    // 3: "Not away" is billed: the user was there, on a call or at a whiteboard. A list
    // the user changed is theirs and stays as it is.
    {"INSERT OR IGNORE INTO billable_titles (title) SELECT 'Not away' WHERE "
     "(SELECT count(*) FROM billable_titles) = 2 AND "
     "(SELECT count(*) FROM billable_titles WHERE title IN ('Work', 'Other')) = 2",
     "PRAGMA user_version = 3"},
    // 4: corrections kept, not only applied, with the rows before and after as JSON and the
    // seconds they span, so a report finds those of its range; and the invoiced periods,
    // which no correction may touch.
    {"CREATE TABLE IF NOT EXISTS corrections (cid INTEGER PRIMARY KEY AUTOINCREMENT, "
     "at INTEGER NOT NULL, action TEXT NOT NULL, label TEXT, rows_before TEXT NOT NULL, "
     "rows_after TEXT NOT NULL, span_begin INTEGER, span_end INTEGER)",
     "CREATE INDEX IF NOT EXISTS corrections_span ON corrections(span_begin, span_end)",
     "CREATE TABLE IF NOT EXISTS invoiced (iid INTEGER PRIMARY KEY AUTOINCREMENT, "
     "begin INTEGER NOT NULL, end INTEGER NOT NULL, marked_at INTEGER NOT NULL)",
     "PRAGMA user_version = 4"},
};
constexpr int latestVersion = int(std::size(migrationSteps));

// Tables the migrations add: ours, not another program's.
const char *const addedTables[] = {"activity_checkpoint", "project_rates", "task_rates",
                                   "billable_titles",     "corrections",   "invoiced"};

int openGenerationCount = 0;

// The gallery sorts and filters by capture time; without it every page and every day
// reads the whole table. Other readers of the file see the same tables as before.
constexpr char screenshotTimeIndex[] =
    "CREATE INDEX IF NOT EXISTS screenshots_date_created ON screenshots(date_created)";
// Files shared by several rows, and the disk budget's removals, are found by name.
constexpr char screenshotFileIndex[] =
    "CREATE INDEX IF NOT EXISTS screenshots_filename ON screenshots(filename)";
constexpr char thumbnailFileIndex[] =
    "CREATE INDEX IF NOT EXISTS screenshots_thumbnail_filename ON screenshots(thumbnail_filename)";

// The column names of table in their order; empty when it cannot be read.
QStringList columnsOf(QSqlDatabase &db, const QString &table, QString *error)
{
    QSqlQuery query(db);
    QStringList names;
    if (!query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:table) ORDER BY cid"))) {
        *error = query.lastError().text();
        return names;
    }
    query.bindValue(QStringLiteral(":table"), table);
    if (!execQuery(query, error))
        return names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool run(QSqlDatabase &db, const char *sql, QString *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(sql))) {
        *error = query.lastError().text();
        return false;
    }
    return execQuery(query, error);
}

bool insertDefaultRows(QSqlDatabase &db, QString *error)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Project project;
    project.name = QStringLiteral("Default project");
    project.description = QStringLiteral("Builtin default project");
    project.created = now;
    Task task;
    task.title = QStringLiteral("Task #1");
    task.description = QStringLiteral("Default task");
    task.created = now;
    task.pid = ProjectStore::addProject(project, error, db);
    if (task.pid < 0)
        return false;
    const int tid = ProjectStore::addTask(task, error, db);
    return tid > 0 && ProjectStore::setActiveTask(tid, error, db);
}

// Made at every start, so a file from before it gets it too. Only speed depends on it:
// when it cannot be made the program goes on without it.
void addIndex(QSqlDatabase &db)
{
    QString error;
    for (const char *index : {screenshotTimeIndex, screenshotFileIndex, thumbnailFileIndex}) {
        if (!run(db, index, &error))
            qCWarning(lcStorage).noquote() << "No index" << index << ":" << error;
    }
}

int userVersion(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("PRAGMA user_version"))) {
        *error = query.lastError().text();
        return -1;
    }
    if (!execQuery(query, error) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Brings the file from version to the latest, each step in a transaction of its own.
bool migrate(QSqlDatabase &db, int version, QString *error)
{
    for (int step = version; step < latestVersion; ++step) {
        ScopedTransaction transaction(db);
        if (!transaction.begun()) {
            *error = transaction.error();
            return false;
        }
        for (const char *sql : migrationSteps[step]) {
            if (!run(db, sql, error))
                return false;
        }
        if (!transaction.commit(error))
            return false;
        qCDebug(lcStorage) << "Database upgraded to version" << step + 1;
    }
    return true;
}

OpenResult fail(QSqlDatabase &db, OpenResult::Status status, const QString &detail)
{
    db.close();
    OpenResult result;
    result.status = status;
    result.detail = detail;
    return result;
}

// A new database file is created empty and owner-only before SQLite opens it; SQLite
// gives its journal, its write-ahead log and its shared-memory index the same permissions.
bool createPrivateFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The record is rewritten every few seconds (the running interval's checkpoint), and a
// power cut must lose no more than that. In write-ahead-log mode a commit is an append to
// the log and one sync of it, not two syncs of the journal and the file; synchronous FULL
// keeps that sync: at NORMAL a commit waits in the page cache for the kernel's writeback,
// which may be minutes. Readers in other processes (an export) read through the log. The
// mode is kept in the file's header: it is set only on a file that is ours.
void useWriteAheadLog(QSqlDatabase &db, const QString &path)
{
    QSqlQuery mode(db);
    QString error;
    if (!mode.prepare(QStringLiteral("PRAGMA journal_mode = WAL")) || !execQuery(mode, &error) ||
        !mode.next() ||
        mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive)) {
        qCWarning(lcStorage).noquote() << "The database stays without its write-ahead log:"
                                       << (error.isEmpty() ? mode.value(0).toString() : error);
    }
    mode.finish();
    if (!run(db, "PRAGMA synchronous = FULL", &error))
        qCWarning(lcStorage).noquote() << "No synchronous writes:" << error;
    // SQLite gives them the file's mode, which a file from an older version may have wider;
    // they hold the same rows as the file.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFileInfo::exists(file) &&
            !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                             QFile::WriteUser)) {
            qCWarning(lcStorage).noquote() << "Cannot make" << file << "owner-only";
        }
    }
}

} // namespace

bool openWorkerConnection(QSqlDatabase &db, const QString &path, QString *error)
{
    db.setDatabaseName(path);
    // The window's writes are short: a checkpoint, a row.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // Per connection: the file keeps its write-ahead log, not the syncs.
    if (!run(db, "PRAGMA synchronous = FULL", error)) {
        db.close();
        return false;
    }
    return true;
}

OpenResult openDatabase(QSqlDatabase &db, const QString &path)
{
    QString error;
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!createPrivateFile(path, &error))
            return fail(db, OpenResult::CannotOpen, error);
    } else if (!info.isFile()) {
        return fail(db, OpenResult::CannotOpen, QStringLiteral("%1 is not a file").arg(path));
    } else if (!info.isWritable()) {
        // SQLite would open it read-only and every capture would then fail.
        return fail(db, OpenResult::CannotOpen, QStringLiteral("%1 is read-only").arg(path));
    }

    db.setDatabaseName(path);
    if (!db.open())
        return fail(db, OpenResult::CannotOpen, db.lastError().text());
    ++openGenerationCount;

    // The first statement reads the file: its error says what is wrong with it, such as
    // "file is not a database".
    QSqlQuery list(db);
    if (!list.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return fail(db, OpenResult::CannotOpen, list.lastError().text());
    if (!execQuery(list, &error))
        return fail(db, OpenResult::CannotOpen, error);
    QStringList present;
    while (list.next())
        present << list.value(0).toString();
    list.finish();

    QStringList missing;
    for (const TableDef &table : tables) {
        const QString name = QLatin1String(table.name);
        if (!present.contains(name)) {
            missing << name;
            continue;
        }
        // A table of ours by name only is another program's: readers take rows by position,
        // and adding our tables would change a file that is not ours.
        const QStringList columns = columnsOf(db, name, &error);
        if (columns.isEmpty())
            return fail(db, OpenResult::CannotOpen, error);
        // Columns another tool added after ours do not make it foreign.
        if (columns.mid(0, table.columns.size()) != table.columns) {
            return fail(db, OpenResult::NotOurs,
                        QStringLiteral("%1 has a table %2 with the columns %3")
                            .arg(path, name, columns.join(QLatin1String(", "))));
        }
    }
    const int version = userVersion(db, &error);
    if (version < 0)
        return fail(db, OpenResult::CannotOpen, error);
    if (version > latestVersion) {
        return fail(db, OpenResult::TooNew,
                    QStringLiteral("%1 was written by a newer version of the program (format "
                                   "%2; this one knows up to %3). It was left unchanged.")
                        .arg(path)
                        .arg(version)
                        .arg(latestVersion));
    }

    OpenResult result;
    result.status = OpenResult::Opened;
    if (missing.isEmpty()) {
        if (!migrate(db, version, &error))
            return fail(db, OpenResult::CannotOpen, error);
        addIndex(db);
        useWriteAheadLog(db, path);
        return result;
    }

    QStringList foreign;
    for (const QString &name : std::as_const(present)) {
        const bool ours = std::any_of(std::begin(tables), std::end(tables), [&](const TableDef &t) {
            return name == QLatin1String(t.name);
        });
        const bool added =
            std::any_of(std::begin(addedTables), std::end(addedTables),
                        [&](const char *table) { return name == QLatin1String(table); });
        if (!ours && !added && !name.startsWith(QLatin1String("sqlite_")))
            foreign << name;
    }
    if (!foreign.isEmpty()) {
        return fail(
            db, OpenResult::NotOurs,
            QStringLiteral("%1 holds other tables (%2) and lacks %3")
                .arg(path, foreign.join(QLatin1String(", ")), missing.join(QLatin1String(", "))));
    }

    // An empty file (a first start, or one that was interrupted) gets the whole schema and
    // the default rows, or nothing at all.
    const bool fresh = missing.size() == int(std::size(tables));
    bool ok = false;
    {
        ScopedTransaction transaction(db);
        ok = transaction.begun();
        if (!ok)
            error = transaction.error();
        for (const TableDef &table : tables) {
            if (ok && missing.contains(QLatin1String(table.name)))
                ok = run(db, table.create, &error);
        }
        // The default project and task belong to a new file only: a file that lost some of
        // its tables keeps the rows it has and gets no second active task.
        if (ok && fresh)
            ok = insertDefaultRows(db, &error);
        if (ok)
            ok = transaction.commit(&error);
    }
    if (!ok)
        return fail(db, OpenResult::CannotOpen, error);
    result.createdSchema = fresh;
    if (!migrate(db, version, &error))
        return fail(db, OpenResult::CannotOpen, error);
    addIndex(db);
    useWriteAheadLog(db, path);
    return result;
}

bool hasTable(QSqlDatabase db, const QString &name)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :n"));
    query.bindValue(QStringLiteral(":n"), name);
    return execQuery(query) && query.next();
}

int openGeneration()
{
    return openGenerationCount;
}

} // namespace Storage
