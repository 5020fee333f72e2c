#include "desktoptools.h"
#include "mounts.h"
#include "program.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>

#include <algorithm>

// The real program with one of its folders on a small file system that fills up. Runs
// under tests/common/privatemounts, so the mount is the test's alone.
class TestFullDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<Program> m_app;
    QProcess m_work; // the user's window, in front so that captures are taken
    quint64 m_front = 0;
    QString m_mount;

    int rows() const
    {
        return m_app->sql(QStringLiteral("SELECT Count(*) FROM screenshots")).toInt();
    }

    // Files in the mounted folder besides the filler that no row points at.
    QStringList strays() const
    {
        const QString listed = m_app->sql(
            QStringLiteral("SELECT filename || char(10) || thumbnail_filename FROM screenshots"));
        const QStringList referenced = listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList found;
        QDirIterator it(m_mount, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String("/filler")) && !path.endsWith(QLatin1String(".db")) &&
                !path.contains(QLatin1String("/tolvy.")) && !referenced.contains(path))
                found << path;
        }
        return found;
    }

    // Every file gets its row: a capture writes its files before its row, and the busy
    // GUI thread of a sanitizer build can be a few captures behind, so a file may wait.
    bool allClaimed() const
    {
        return waitUntil([&] { return strays().isEmpty(); }, 15000);
    }

    // What the status bar said so far, in order; or with "Tray: ", the first line of each
    // state the tray's tool tip showed.
    QStringList statusMessages(const QString &mark = QStringLiteral("Status: ")) const
    {
        QStringList messages;
        for (const QString &line : m_app->errors().split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(mark);
            if (at >= 0)
                messages << line.mid(at + mark.size());
        }
        return messages;
    }

    // The user at work for seconds: the pointer moves every half second.
    void work(int seconds)
    {
        for (int i = 0; i < seconds * 2; ++i) {
            runTool(QStringLiteral("xdotool"),
                    {"mousemove", QString::number(200 + (m_moves++ % 50) * 5), "200"});
            QTest::qWait(500);
        }
    }
    int m_moves = 0;

private Q_SLOTS:
    void initTestCase()
    {
        if (!Mounts::allowed())
            QSKIP(Mounts::NotAllowed);
        QVERIFY(QFile::exists(qEnvironmentVariable("TOLVY_BINARY")));
        const QString title = QStringLiteral("Work on a full disk");
        m_work.start(QStringLiteral("xmessage"), {"-title", title, "Work going on"});
        QVERIFY(m_work.waitForStarted());
        QList<quint64> found;
        QVERIFY(waitUntil([&] { return !(found = windowsNamed(title)).isEmpty(); }));
        m_front = found.first();
    }

    void cleanupTestCase()
    {
        m_work.kill();
        m_work.waitForFinished();
    }

    void cleanup()
    {
        if (m_app)
            m_app->stop();
        if (!m_mount.isEmpty())
            Mounts::unmount(m_mount);
        m_mount.clear();
        m_app.reset();
    }

    void fullDiskStoresNothingAndRecovers_data()
    {
        QTest::addColumn<QString>("folder"); // below the data folder; "." for all of it
        QTest::addRow("screenshot folder") << "screenshots";
        QTest::addRow("thumbnail folder") << "thumbnails";
        QTest::addRow("data folder") << ".";
    }

    void fullDiskStoresNothingAndRecovers()
    {
        QFETCH(QString, folder);
        m_app = std::make_unique<Program>();
        QVERIFY(m_app->valid());
        // Every second, and never away: the virtual desktop has no input.
        QVERIFY(m_app->writeSettings("screenshot_seconds_total=1\ninactive_seconds_total=86400\n"));
        m_mount = QDir::cleanPath(m_app->dataDir() + QLatin1Char('/') + folder);
        QVERIFY(QDir().mkpath(m_mount));
        const QString why = Mounts::tmpfs(m_mount, QStringLiteral("size=4m,mode=0700"));
        if (!why.isEmpty()) {
            m_mount.clear();
            QSKIP(qPrintable(why));
        }

        m_app->start({QStringLiteral("QT_LOGGING_RULES=tolvy.app.debug=true")}, true);
        QVERIFY(waitUntil([] { return Program::windows().size() == 1; }));
        QVERIFY(Program::putInFront(m_front));
        QVERIFY(waitUntil([&] { return rows() >= 2; }, 10000));

        const QString filler = Mounts::fill(m_mount);
        const int before = rows();
        const qsizetype told = statusMessages().size();
        QTest::qWait(4000); // at least three attempts
        QVERIFY(m_app->running());
        QCOMPARE(rows(), before);
        QVERIFY2(m_app->brokenRows().isEmpty(), qPrintable(m_app->brokenRows().join(", ")));
        QVERIFY2(allClaimed(), qPrintable(strays().join(", ")));
        const QStringList full = statusMessages().mid(told);
        const auto saysWhy = [](const QString &message) {
            return message.contains(QLatin1String("No space left on device"));
        };
        // With the database on the full disk too, the running interval's checkpoint fails
        // as well, and that the time is not being saved is said before the screenshots.
        const bool timeToo = folder == QLatin1String(".");
        QVERIFY2(
            std::any_of(full.cbegin(), full.cend(), saysWhy) &&
                (saysWhy(full.last()) ||
                 (timeToo &&
                  full.last() == QLatin1String("Your time is not being saved: the disk is full"))),
            qPrintable(full.join(" | ")));

        QVERIFY(QFile::remove(filler));
        QVERIFY(waitUntil([&] { return rows() >= before + 2; }, 10000));
        QVERIFY(m_app->running());
        QVERIFY2(m_app->brokenRows().isEmpty(), qPrintable(m_app->brokenRows().join(", ")));
        QVERIFY2(allClaimed(), qPrintable(strays().join(", ")));
        // The running interval's checkpoint, too, may have found the disk full; the time
        // is said to be saved again at its next write.
        QVERIFY2(waitUntil([&] { return statusMessages().last() == "Screenshot saved."; }, 10000),
                 qPrintable(statusMessages().join(" | ")));
    }

    // Intervals of use that end while the disk is full are kept and written once there is
    // room, each second once; meanwhile the status bar and the tray say that the time is
    // not being saved, before anything the failing screenshots say.
    void intervalsOnAFullDiskAreSavedWhenThereIsRoom()
    {
        m_app = std::make_unique<Program>();
        QVERIFY(m_app->valid());
        QVERIFY(m_app->writeSettings("screenshot_seconds_total=1\ninactive_seconds_total=5\n"));
        m_mount = m_app->dataDir();
        QVERIFY(QDir().mkpath(m_mount));
        const QString why = Mounts::tmpfs(m_mount, QStringLiteral("size=3m,mode=0700"));
        if (!why.isEmpty()) {
            m_mount.clear();
            QSKIP(qPrintable(why));
        }
        m_app->start({QStringLiteral("QT_LOGGING_RULES=tolvy.app.debug=true")}, true);
        QVERIFY(waitUntil([&] {
            work(1);
            return Program::windows().size() == 1;
        }));
        QVERIFY(Program::putInFront(m_front));
        work(2);
        const QString filler = Mounts::fill(m_mount);

        // Each interval ends at its last input; the first began before the disk filled.
        QList<std::pair<qint64, qint64>> worked;
        for (int i = 0; i < 3; ++i) {
            const qint64 begin = QDateTime::currentSecsSinceEpoch();
            work(20);
            worked.append({begin, QDateTime::currentSecsSinceEpoch()});
            QTest::qWait(9000);
        }
        QVERIFY2(m_app->running(), qPrintable(m_app->errors().right(3000)));
        const QString desktopRows = QStringLiteral(
            "SELECT begin || ' ' || end || ' ' || length FROM activity WHERE type = 'Desktop' "
            "ORDER BY aid");
        QCOMPARE(m_app->sql(desktopRows), QString());
        const QString notSaved = QStringLiteral("Your time is not being saved: the disk is full");
        QCOMPARE(statusMessages().last(), notSaved);
        QVERIFY2(statusMessages(QStringLiteral("Tray: ")).last() == notSaved,
                 qPrintable(statusMessages(QStringLiteral("Tray: ")).join(" | ")));

        QVERIFY(QFile::remove(filler));
        QStringList booked;
        QVERIFY(waitUntil(
            [&] {
                booked = m_app->sql(desktopRows).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return booked.size() >= 3;
            },
            15000));
        QTest::qWait(2000); // and nothing more comes: each interval is written once
        booked = m_app->sql(desktopRows).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(booked.size(), 3);
        qint64 lastEnd = 0;
        for (int i = 0; i < 3; ++i) {
            const QStringList row = booked[i].split(QLatin1Char(' '));
            const qint64 begin = row.value(0).toLongLong();
            const qint64 end = row.value(1).toLongLong();
            const QString shown = booked.join(" | ");
            QCOMPARE(row.value(2).toLongLong(), end - begin);
            // In order, and every second of the input in it: the pointer's last move may
            // fall a moment before the second the test read.
            QVERIFY2(begin >= lastEnd, qPrintable(shown));
            QVERIFY2(begin <= worked[i].first + 1, qPrintable(shown));
            QVERIFY2(end >= worked[i].second - 1, qPrintable(shown));
            lastEnd = end;
        }
        QVERIFY(waitUntil([&] {
            return !statusMessages(QStringLiteral("Tray: "))
                        .last()
                        .startsWith(QLatin1String("Your time is not"));
        }));
        QVERIFY(m_app->running());
    }
};

TOLVY_TEST_MAIN(TestFullDisk, QCoreApplication)
#include "tst_fulldisk.moc"
