#include "desktoptools.h"
#include "program.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace {

// The capture moment a screenshot or thumbnail file is named after; -1 for other names.
qint64 momentOf(const QString &path)
{
    bool ok = false;
    const qint64 ms = QFileInfo(path).fileName().section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok ? ms : -1;
}

} // namespace

// The real program killed with SIGKILL at random moments while it captures every second:
// after each kill its files must be what a start can rely on.
class TestCrash : public QObject
{
    Q_OBJECT

    Program m_app;
    WorkWindow m_work{QStringLiteral("Work while the program crashes")};

    struct State
    {
        QString integrity;
        QString defaults; // "projects|tasks" counts, empty while there are no tables
        int rows = 0;
        QStringList broken;  // rows whose files are missing, empty or cut off
        QStringList orphans; // image files no row points at
        qint64 newest = -1;  // moment of the newest row's files
    };

    // Looks at a copy of the database with its journal, as the next start would find them.
    State inspect() const
    {
        State state;
        const QString copy = m_app.home() + QStringLiteral("/copy");
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            const QString from = m_app.database() + QLatin1String(suffix);
            if (QFile::exists(from))
                QFile::copy(from, copy + QStringLiteral("/tolvy.db") + QLatin1String(suffix));
        }
        const QString db = copy + QStringLiteral("/tolvy.db");
        if (!QFile::exists(db))
            return state; // killed before the file was made
        state.integrity = Program::sql(db, QStringLiteral("PRAGMA integrity_check"));
        if (Program::sql(db, QStringLiteral("SELECT Count(*) FROM sqlite_master")) == "0")
            return state; // killed before the schema was committed
        state.defaults = Program::sql(
            db, QStringLiteral("SELECT (SELECT Count(*) FROM projects) || '|' || (SELECT "
                               "Count(*) FROM tasks)"));

        QSet<QString> referenced;
        const QString rows = Program::sql(
            db, QStringLiteral("SELECT filename || char(9) || thumbnail_filename FROM screenshots "
                               "ORDER BY sid"));
        for (const QString &row : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            ++state.rows;
            for (const QString &path : row.split(QLatin1Char('\t'))) {
                referenced.insert(path);
                if (!Program::wholeJpeg(path))
                    state.broken << path;
            }
            state.newest = momentOf(row.section(QLatin1Char('\t'), 0, 0));
        }
        for (const QString &dir : {m_app.screenshotDir(), m_app.thumbnailDir()}) {
            QDirIterator it(dir, QDir::Files | QDir::Hidden);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!referenced.contains(path))
                    state.orphans << path;
            }
        }
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::exists(qEnvironmentVariable("TOLVY_BINARY")));
        QVERIFY(m_app.valid());
        // Every second, and never away: the virtual desktop has no input.
        QVERIFY(m_app.writeSettings("screenshot_seconds_total=1\ninactive_seconds_total=86400\n"));
        QVERIFY(m_work.open());
    }

    void cleanupTestCase()
    {
        m_app.stop();
        m_work.close();
    }

    void survivesKillsAtRandomMoments()
    {
        const int rounds = qEnvironmentVariableIsSet("TOLVY_CRASH_ROUNDS")
                               ? qEnvironmentVariableIntValue("TOLVY_CRASH_ROUNDS")
                               : 40;
        const quint32 seed = qEnvironmentVariableIsSet("TOLVY_CRASH_SEED")
                                 ? quint32(qEnvironmentVariable("TOLVY_CRASH_SEED").toUInt())
                                 : QRandomGenerator::system()->generate();
        qInfo("seed %u (TOLVY_CRASH_SEED=%u repeats this run), %d rounds", seed, seed, rounds);
        QRandomGenerator rng(seed);

        QStringList leftByKill; // files the next start must remove or adopt
        int earlyKills = 0, targetedKills = 0, orphansLeft = 0, orphansRemoved = 0,
            orphansAdopted = 0;
        for (int round = 0; round <= rounds; ++round) {
            const bool last = round == rounds;
            const QByteArray where = "round " + QByteArray::number(round);
            m_app.start();
            // One kill in four hits the start itself: the database open, the first capture.
            const bool early = !last && rng.bounded(4) == 0;
            if (early) {
                ++earlyKills;
                QTest::qWait(int(rng.bounded(700)));
            } else {
                QVERIFY2(waitUntil([] { return Program::windows().size() == 1; }), where);
                // An unfinished write is removed; a whole picture with its thumbnail is
                // adopted; a picture alone stays, still the user's. The sweep runs once the
                // window is on the screen, on a thread of its own: it is waited for.
                for (const QString &path : std::as_const(leftByKill)) {
                    if (!path.endsWith(QLatin1String("screenshot.jpg"))) {
                        QVERIFY2(waitUntil([&] { return !QFile::exists(path); }, 10000),
                                 qPrintable(where + " still has " + path));
                        ++orphansRemoved;
                    }
                }
                const auto isPair = [this](const QString &path) {
                    const qint64 ms = momentOf(path);
                    return QFile::exists(m_app.screenshotDir() + QLatin1Char('/') +
                                         QString::number(ms) + QLatin1String("-screenshot.jpg")) &&
                           QFile::exists(m_app.thumbnailDir() + QLatin1Char('/') +
                                         QString::number(ms) + QLatin1String("-t-screenshot.jpg"));
                };
                QStringList orphans;
                waitUntil(
                    [&] {
                        orphans = inspect().orphans;
                        for (const QString &path : std::as_const(leftByKill)) {
                            if (path.endsWith(QLatin1String("screenshot.jpg")) && isPair(path) &&
                                orphans.contains(path))
                                return false;
                        }
                        return true;
                    },
                    10000);
                for (const QString &path : std::as_const(leftByKill)) {
                    if (!path.endsWith(QLatin1String("screenshot.jpg")))
                        continue;
                    QVERIFY2(QFile::exists(path), qPrintable(where + " lost " + path));
                    const bool pair = isPair(path);
                    QVERIFY2(!pair || !orphans.contains(path),
                             qPrintable(where + " did not adopt " + path));
                    if (pair)
                        ++orphansAdopted;
                }
                leftByKill.clear();
                QString why;
                QVERIFY2(m_work.inFront(&why), qPrintable(where + ": " + why));
                if (last)
                    break;
                if (rng.bounded(3) == 0) {
                    // Right after a picture is in place, before its row can be: the moment
                    // a crash leaves files without a row.
                    ++targetedKills;
                    const QDir shots(m_app.screenshotDir());
                    const QStringList before = shots.entryList(QDir::Files);
                    QElapsedTimer waited;
                    waited.start();
                    while (shots.entryList(QDir::Files) == before && waited.elapsed() < 3000)
                        QThread::usleep(300);
                } else {
                    QTest::qWait(int(rng.bounded(2500)));
                }
                QVERIFY2(m_app.running(), where); // it did not die on its own
            }
            m_app.stop();
            QVERIFY2(waitUntil([] { return Program::windows().isEmpty(); }, 5000), where);

            const State state = inspect();
            if (!QFile::exists(m_app.database()))
                continue;
            QVERIFY2(state.integrity == QLatin1String("ok"),
                     qPrintable(where + ": " + state.integrity));
            QVERIFY2(state.defaults.isEmpty() || state.defaults == QLatin1String("1|1"),
                     qPrintable(where + " has projects|tasks " + state.defaults));
            QVERIFY2(state.broken.isEmpty(), qPrintable(where + ": " + state.broken.join(", ")));
            for (const QString &path : state.orphans) {
                if (momentOf(path) > state.newest || momentOf(path) < 0) {
                    leftByKill << path;
                    ++orphansLeft;
                }
            }
        }

        // After all that it still captures.
        const int before = inspect().rows;
        QVERIFY(waitUntil([&] { return inspect().rows >= before + 2; }, 10000));
        m_app.stop();
        const State end = inspect();
        QCOMPARE(end.integrity, QStringLiteral("ok"));
        QVERIFY2(end.broken.isEmpty(), qPrintable(end.broken.join(", ")));
        qInfo("%d kills survived (%d during start-up, %d as a picture came into place), %d "
              "screenshots stored, %d files left without a row by a kill: at the next start %d "
              "unfinished ones removed, %d adopted with a row",
              rounds, earlyKills, targetedKills, end.rows, orphansLeft, orphansRemoved,
              orphansAdopted);
    }
};

TOLVY_TEST_MAIN(TestCrash, QCoreApplication)
#include "tst_crash.moc"
