#include "storage/database.h"
#include "storage/screenshotstore.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <climits>

using Storage::Screenshot;
namespace Store = Storage::ScreenshotStore;

namespace {

// Every field, for a comparison that says which one differs.
QStringList fields(const Screenshot &shot)
{
    return {QString::number(shot.sid),
            shot.windowId,
            shot.windowName,
            shot.filename,
            shot.thumbnailFilename,
            QString::number(shot.dateCreated),
            QString::number(shot.dateModified),
            QString::number(shot.size)};
}

QList<QStringList> fields(const QList<Screenshot> &shots)
{
    QList<QStringList> all;
    for (const Screenshot &shot : shots)
        all << fields(shot);
    return all;
}

QStringList fields(const std::optional<Screenshot> &shot)
{
    return shot ? fields(*shot) : QStringList{QStringLiteral("none")};
}

Screenshot shot(const QString &name, qint64 created, const QString &windowId, qint64 size)
{
    Screenshot shot;
    shot.windowId = windowId;
    shot.windowName = name + QStringLiteral(" – ü 'x'");
    shot.filename = QStringLiteral("/s/%1-screenshot.jpg").arg(name);
    shot.thumbnailFilename = QStringLiteral("/t/%1-t-screenshot.jpg").arg(name);
    shot.dateCreated = created;
    shot.dateModified = created + 1;
    shot.size = size;
    return shot;
}

} // namespace

class TestScreenshotStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    // The table as given, or ours through openDatabase when schema is empty.
    bool open(const QString &schema)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        const QString path = m_dir.filePath(QTest::currentDataTag() + QStringLiteral(".db"));
        if (schema.isEmpty())
            return Storage::openDatabase(m_db, path).status == Storage::OpenResult::Opened;
        m_db.setDatabaseName(path);
        return m_db.open() && QSqlQuery(m_db).exec(schema);
    }

private Q_SLOTS:
    void cleanup()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    void rowsReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addRow("ours") << QString();
        // As a file that went through another tool may hold it: every reader takes the
        // columns by name.
        QTest::addRow("columns in another order")
            << "CREATE TABLE screenshots(size INTEGER DEFAULT(0), date_modified NUMERIC, "
               "sid INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT, date_created NUMERIC, "
               "window_name TEXT, thumbnail_filename TEXT, window_id TEXT)";
    }

    void rowsReadBackAsWritten()
    {
        QFETCH(QString, schema);
        QVERIFY(open(schema));

        Screenshot older = shot(QStringLiteral("older"), 1600000000, QStringLiteral("-5"), 123456);
        Screenshot newer = shot(QStringLiteral("newer"), 1600000060, QStringLiteral("62914567"), 7);
        QString error;
        older.sid = Store::insert(older, &error);
        QVERIFY2(older.sid > 0, qPrintable(error));
        newer.sid = Store::insert(newer, &error);
        QVERIFY2(newer.sid > older.sid, qPrintable(error));

        QCOMPARE(fields(Store::find(older.sid)), fields(older));
        QCOMPARE(fields(Store::find(newer.sid)), fields(newer));
        std::optional<Screenshot> last;
        QVERIFY(Store::lastAdded(&last));
        QCOMPARE(fields(last), fields(newer));

        QList<Screenshot> rows;
        QVERIFY(Store::newestFirst(0, 10, &rows));
        QCOMPARE(fields(rows), fields(QList<Screenshot>{newer, older}));
        QVERIFY(
            Store::newestFirstBetween(older.dateCreated - 1, newer.dateCreated + 1, 0, 10, &rows));
        QCOMPARE(fields(rows), fields(QList<Screenshot>{newer, older}));
        QCOMPARE(fields(Store::oldestWithFile(Store::File::Image, 0, LLONG_MAX)), fields(older));
        QCOMPARE(fields(Store::oldestWithFile(Store::File::Thumbnail, 0, LLONG_MAX)),
                 fields(older));
    }

    // A write the database refuses says why, for the status bar.
    void refusedWritesSayWhy_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addRow("insert") << "INSERT";
        QTest::addRow("remove") << "DELETE";
        QTest::addRow("clear a file") << "UPDATE";
    }

    void refusedWritesSayWhy()
    {
        QFETCH(QString, event);
        QVERIFY(open(QString()));
        const Screenshot row = shot(QStringLiteral("a"), 1600000000, QStringLiteral("1"), 10);
        const qint64 sid = Store::insert(row);
        QVERIFY(sid > 0);
        QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON screenshots "
                                                "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                                     .arg(event)));

        QString error;
        bool done = true;
        if (event == QLatin1String("INSERT"))
            done = Store::insert(row, &error) >= 0;
        else if (event == QLatin1String("DELETE"))
            done = Store::remove(sid, &error);
        else
            done = Store::clearFile(Store::File::Image, row.filename, &error);
        QVERIFY(!done);
        QVERIFY2(error.contains(QLatin1String("disk I/O error")), qPrintable(error));
        // And nothing changed.
        Screenshot stored = row;
        stored.sid = sid;
        QCOMPARE(fields(Store::find(sid)), fields(stored));
    }
};

TOLVY_TEST_MAIN(TestScreenshotStore, QCoreApplication)
#include "tst_screenshotstore.moc"
