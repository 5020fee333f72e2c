#include "desktoptools.h"
#include "mounts.h"
#include "program.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDirIterator>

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

    // The status bar's messages so far, in order.
    QStringList statusMessages() const
    {
        QStringList messages;
        for (const QString &line : m_app->errors().split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(QLatin1String("Status: "));
            if (at >= 0)
                messages << line.mid(at + 8);
        }
        return messages;
    }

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
        QVERIFY2(!full.isEmpty() && full.last().contains(QLatin1String("No space left on device")),
                 qPrintable(full.join(" | ")));

        QVERIFY(QFile::remove(filler));
        QVERIFY(waitUntil([&] { return rows() >= before + 2; }, 10000));
        QVERIFY(m_app->running());
        QVERIFY2(m_app->brokenRows().isEmpty(), qPrintable(m_app->brokenRows().join(", ")));
        QVERIFY2(allClaimed(), qPrintable(strays().join(", ")));
        QCOMPARE(statusMessages().last(), QStringLiteral("Screenshot saved."));
    }
};

TOLVY_TEST_MAIN(TestFullDisk, QCoreApplication)
#include "tst_fulldisk.moc"
