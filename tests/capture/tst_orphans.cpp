#include "capture/orphans.h"
#include "collection.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr qint64 T = 1600000000000; // a capture moment in ms; rows and files count from it

QString shot(qint64 ms)
{
    return Storage::screenshotFileName(ms);
}
QString thumb(qint64 ms)
{
    return Storage::thumbnailFileName(ms);
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestOrphans : public QObject
{
    Q_OBJECT

    Collection m_c;

private Q_SLOTS:
    void init() { QVERIFY(m_c.open()); }

    void cleanup() { m_c.close(); }

    void removesUnfinishedAndAdoptsUnrecorded_data()
    {
        // rows: the ms of each row's files in insert order, or a full path for a row that
        // points elsewhere. setup: more SQL. Files are made in both folders as listed.
        // adopted: the full-size images that get a row, oldest first.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("shots");
        QTest::addColumn<QStringList>("thumbs");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("adopted");
        QTest::addColumn<QStringList>("early"); // made before the rows' files
        const QString t0 = QString::number(T), t1 = QString::number(T + 1000),
                      t2 = QString::number(T + 2000);

        QTest::addRow("older database restored")
            << QStringList{t0} << QStringList()
            << QStringList{shot(T), shot(T + 1000), shot(T + 2000), shot(T + 3000)}
            << QStringList{thumb(T), thumb(T + 3000), thumb(T + 1000), thumb(T + 2000)}
            << QStringList() << QStringList{shot(T + 1000), shot(T + 2000), shot(T + 3000)}
            << QStringList();
        QTest::addRow("crash after the full-size file only: it stays")
            << QStringList{t0} << QStringList() << QStringList{shot(T), shot(T + 1000)}
            << QStringList{thumb(T)} << QStringList() << QStringList() << QStringList();
        QTest::addRow("a thumbnail alone stays")
            << QStringList{t0} << QStringList() << QStringList{shot(T)}
            << QStringList{thumb(T), thumb(T + 1000)} << QStringList() << QStringList()
            << QStringList();
        QTest::addRow("older file without a row is not looked at")
            << QStringList{t1} << QStringList() << QStringList{shot(T), shot(T + 1000)}
            << QStringList{thumb(T), thumb(T + 1000)} << QStringList() << QStringList()
            << QStringList();
        QTest::addRow("newer file of an older row")
            << QStringList{t2, t0} << QStringList() << QStringList{shot(T), shot(T + 2000)}
            << QStringList{thumb(T), thumb(T + 2000)} << QStringList() << QStringList()
            << QStringList();
        QTest::addRow("row under another path to the same name")
            << QStringList{"/old/home/" + shot(T + 2000), t0} << QStringList()
            << QStringList{shot(T), shot(T + 2000)} << QStringList{thumb(T), thumb(T + 2000)}
            << QStringList() << QStringList() << QStringList();
        QTest::addRow("unfinished writes of any age")
            << QStringList{t1} << QStringList()
            << QStringList{shot(T + 1000), shot(T) + ".a1B2c3", shot(T + 2000) + ".Zz9900"}
            << QStringList{thumb(T + 1000), thumb(T + 2000) + ".q7w8e9"}
            << QStringList{shot(T) + ".a1B2c3", shot(T + 2000) + ".Zz9900",
                           thumb(T + 2000) + ".q7w8e9"}
            << QStringList() << QStringList();
        QTest::addRow("names that are not ours stay")
            << QStringList{t0} << QStringList()
            << QStringList{"notes.txt",
                           "holiday-screenshot.jpg",
                           "0" + shot(T + 1000),
                           shot(T + 1000) + ".bak",
                           shot(T + 1000) + ".orig01x",
                           "1-" + shot(T + 1000)}
            << QStringList{"0" + thumb(T + 1000), thumb(T + 1000) + ".bak"} << QStringList()
            << QStringList() << QStringList();
        QTest::addRow("row with an odd name: its time is the bound")
            << QStringList{"/x/odd.jpg"}
            << QStringList{QStringLiteral("UPDATE screenshots SET date_created = %1").arg(T / 1000)}
            << QStringList{shot(T - 1000), shot(T + 1000)}
            << QStringList{thumb(T - 1000), thumb(T + 1000)} << QStringList()
            << QStringList{shot(T + 1000)} << QStringList();
        QTest::addRow("no rows: every complete pair is adopted")
            << QStringList() << QStringList()
            << QStringList{shot(T - 5000), shot(T + 500), shot(T + 2000)}
            << QStringList{thumb(T + 2000), thumb(T - 5000)} << QStringList()
            << QStringList{shot(T - 5000), shot(T + 2000)} << QStringList();

        // A folder that has not changed since the newest row's file came in is not listed:
        // a file that was there before is not looked at, whatever its name.
        QTest::addRow("folder unchanged since the newest row's file")
            << QStringList{t0} << QStringList() << QStringList{shot(T), shot(T + 1000)}
            << QStringList{thumb(T), thumb(T + 1000)} << QStringList() << QStringList()
            << QStringList{shot(T + 1000), thumb(T + 1000)};

        // More candidates than one lookup takes, one of them kept by an older row.
        QStringList many, manyThumbs, manyAdopted;
        for (int i = 1; i <= 250; ++i) {
            many << shot(T + i);
            manyThumbs << thumb(T + i);
            if (i != 137)
                manyAdopted << shot(T + i);
        }
        QTest::addRow("many newer files")
            << QStringList{QString::number(T + 137), t0} << QStringList() << many << manyThumbs
            << QStringList() << manyAdopted << QStringList();
    }

    // The sweep runs after this run's first captures: their files, finished or being
    // written, with a row or still without one, are left alone, and a folder that had not
    // changed when the run began is still not listed.
    void leavesThisRunsOwnFilesAlone_data()
    {
        // before: files made before the run began (besides the previous run's row at T and
        // its files); adopted, removed: what the sweep must do with them.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("adopted");
        QTest::addColumn<QStringList>("removed");
        QTest::addRow("a crash left a pair and an unfinished write")
            << QStringList{shot(T + 2000), thumb(T + 2000), shot(T + 3000) + ".x1Y2z3"}
            << QStringList{shot(T + 1000), shot(T + 2000)}
            << QStringList{shot(T + 3000) + ".x1Y2z3"};
        QTest::addRow("a clean exit: the folders are not listed")
            << QStringList() << QStringList() << QStringList();
    }

    void leavesThisRunsOwnFilesAlone()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, adopted);
        QFETCH(QStringList, removed);
        const auto make = [this](const QString &name) {
            QFile file((name.contains(QLatin1String("-t-")) ? m_c.thumbs : m_c.shots) + name);
            return file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4;
        };
        const auto addRow = [this](qint64 ms) {
            QSqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO screenshots (window_name, filename, "
                                          "thumbnail_filename, date_created) VALUES ('Editor', "
                                          ":f, :t, :d)"));
            insert.bindValue(QStringLiteral(":f"), m_c.shots + shot(ms));
            insert.bindValue(QStringLiteral(":t"), m_c.thumbs + thumb(ms));
            insert.bindValue(QStringLiteral(":d"), ms / 1000);
            return insert.exec();
        };
        // A pair named after the row but there before its files: listed, it is adopted.
        QVERIFY(make(shot(T + 1000)) && make(thumb(T + 1000)));
        QTest::qWait(20);
        QVERIFY(make(shot(T)) && make(thumb(T)) && addRow(T));
        QTest::qWait(20);
        for (const QString &name : before)
            QVERIFY(make(name));
        QTest::qWait(20); // beyond the file system's clock steps
        Capture::RunStart run =
            Capture::RunStart::now(m_c.shots, m_c.thumbs); // the folders' times now
        run.msecs = T + 5000;
        QTest::qWait(20);
        // This run: a capture stored, one whose row is not written yet, one being written.
        const QStringList own{shot(T + 6000),
                              thumb(T + 6000),
                              shot(T + 7000),
                              thumb(T + 7000),
                              shot(T + 8000) + ".a1B2c3",
                              thumb(T + 8000) + ".d4E5f6"};
        for (const QString &name : own)
            QVERIFY(make(name));
        QVERIFY(addRow(T + 6000));

        const Capture::Sweep sweep =
            Capture::sweepUnrecorded(m_c.shots, m_c.thumbs, QSqlDatabase::database(), run);
        QStringList taken, gone;
        for (const QString &path : sweep.adopted)
            taken << QFileInfo(path).fileName();
        for (const QString &path : sweep.removed)
            gone << QFileInfo(path).fileName();
        QCOMPARE(taken, adopted);
        QCOMPARE(gone, removed);
        for (const QString &name : own) {
            QVERIFY2(QFile::exists((name.contains(QLatin1String("-t-")) ? m_c.thumbs : m_c.shots) +
                                   name),
                     qPrintable(name));
        }
        QSqlQuery rows(QStringLiteral("SELECT Count(*) FROM screenshots"));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 2 + int(adopted.size()));
    }

    void removesUnfinishedAndAdoptsUnrecorded()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, shots);
        QFETCH(QStringList, thumbs);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, adopted);
        QFETCH(QStringList, early);

        for (const QString &row : rows) {
            const bool path = row.startsWith(QLatin1Char('/'));
            QSqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO screenshots (window_name, filename, "
                                          "thumbnail_filename, date_created) VALUES ('Editor', "
                                          ":f, :t, :d)"));
            insert.bindValue(QStringLiteral(":f"), path ? row : m_c.shots + shot(row.toLongLong()));
            insert.bindValue(QStringLiteral(":t"),
                             path ? row + ".t" : m_c.thumbs + thumb(row.toLongLong()));
            insert.bindValue(QStringLiteral(":d"), path ? 0 : row.toLongLong() / 1000);
            QVERIFY(insert.exec());
        }
        for (const QString &sql : setup)
            QVERIFY2(QSqlQuery().exec(sql), qPrintable(sql));
        // As in use: the files of the rows first, the others later, unless named in early.
        QStringList referenced;
        QSqlQuery names(QStringLiteral("SELECT filename, thumbnail_filename FROM screenshots"));
        while (names.next())
            referenced << names.value(0).toString() << names.value(1).toString();
        for (const int phase : {0, 1, 2}) {
            for (const auto &[dir, list] :
                 {std::pair{m_c.shots, shots}, std::pair{m_c.thumbs, thumbs}}) {
                for (const QString &name : list) {
                    const int when = early.contains(name)              ? 0
                                     : referenced.contains(dir + name) ? 1
                                                                       : 2;
                    QFile file(dir + name);
                    if (when == phase)
                        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
                }
            }
            QTest::qWait(20); // beyond the file system's clock steps
        }

        const Capture::Sweep sweep = Capture::sweepUnrecorded(m_c.shots, m_c.thumbs);
        QStringList gone = sweep.removed;
        for (QString &path : gone)
            path = QFileInfo(path).fileName();
        gone.sort();
        removed.sort();
        QCOMPARE(gone, removed);
        QStringList taken = sweep.adopted;
        for (QString &path : taken)
            path = QFileInfo(path).fileName();
        QCOMPARE(taken, adopted);

        // What is said to be removed is, and everything else is still there.
        QStringList left = filesIn(m_c.shots) + filesIn(m_c.thumbs);
        QStringList expected = shots + thumbs;
        for (const QString &name : std::as_const(removed))
            expected.removeOne(name);
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);

        // Each adopted image has a row of its file name's time, with its thumbnail and no
        // title, after the rows that were there, oldest first: every column set.
        QSqlQuery got;
        got.prepare(QStringLiteral("SELECT filename, thumbnail_filename, window_name, "
                                   "date_created, size, window_id, date_modified FROM "
                                   "screenshots WHERE sid > :n ORDER BY sid"));
        got.bindValue(QStringLiteral(":n"), rows.size());
        QVERIFY(got.exec());
        for (const QString &name : std::as_const(adopted)) {
            QVERIFY(got.next());
            const qint64 ms = name.section(QLatin1Char('-'), 0, 0).toLongLong();
            QCOMPARE(got.value(0).toString(), m_c.shots + name);
            QCOMPARE(got.value(1).toString(), m_c.thumbs + thumb(ms));
            QCOMPARE(got.value(2).toString(), QString());
            QCOMPARE(got.value(3).toLongLong(), ms / 1000);
            QCOMPARE(got.value(4).toLongLong(), 8); // both files of four bytes
            // No window, as a capture without one stores it.
            QCOMPARE(got.value(5).toString(), QStringLiteral("0"));
            QCOMPARE(got.value(6).toLongLong(), ms / 1000);
        }
        QVERIFY(!got.next());
        QSqlQuery count(QStringLiteral("SELECT Count(*) FROM screenshots"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toLongLong(), qint64(rows.size() + adopted.size()));
    }
};

TOLVY_TEST_MAIN(TestOrphans, QCoreApplication)
#include "tst_orphans.moc"
