#include "mounts.h"
#include "storage/savefile.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

#include <unistd.h>

// Files written whole or not at all, and when not, the reason the user can act on.
class TestSaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureNamesTheSystemsReason_data()
    {
        QTest::addColumn<QString>("options"); // of the folder's file system
        QTest::addColumn<qint64>("roomLeft"); // bytes of it left free
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("reason");
        // The first write takes what fits and reports no failure: the reason is the next's.
        QTest::addRow("more than the room left")
            << "size=256k" << qint64(64 * 1024) << 200 * 1024 << "No space left on device";
        QTest::addRow("small, and no room at all")
            << "size=256k" << qint64(0) << 1000 << "No space left on device";
        QTest::addRow("large, and no room at all")
            << "size=256k" << qint64(0) << 3 * 1024 * 1024 << "No space left on device";
        QTest::addRow("read-only") << "ro" << qint64(-1) << 1000 << "Read-only file system";
    }

    void failureNamesTheSystemsReason()
    {
        QFETCH(QString, options);
        QFETCH(qint64, roomLeft);
        QFETCH(int, size);
        QFETCH(QString, reason);
        if (!Mounts::allowed())
            QSKIP(Mounts::NotAllowed);
        if (options == QLatin1String("ro") && geteuid() != 0)
            QSKIP("a read-only mount needs root inside the namespace");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString why = Mounts::tmpfs(dir.path(), options);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        auto unmount = qScopeGuard([&] { Mounts::unmount(dir.path()); });
        if (roomLeft >= 0) {
            const QString filler = Mounts::fill(dir.path());
            QFile room(filler);
            QVERIFY(room.resize(room.size() - roomLeft));
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        const QString path = dir.filePath(QStringLiteral("1-screenshot.jpg"));
        const QString error = Storage::saveFile(path, QByteArray(size, 'j'));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // Nothing under the real name, and no temporary file left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    }

    void writtenWholeWithItsPermissions_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("existing"); // a file of that name is there already
        QTest::addRow("small") << 10 << false;
        QTest::addRow("beyond a write buffer") << 1024 * 1024 << false;
        QTest::addRow("empty") << 0 << false;
        QTest::addRow("over a file open to others") << 1000 << true;
    }

    void writtenWholeWithItsPermissions()
    {
        QFETCH(int, size);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1-t-screenshot.jpg"));
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.write("old") == 3);
            old.close();
            QVERIFY(old.setPermissions(old.permissions() | QFile::ReadOther | QFile::ReadGroup));
        }
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        QCOMPARE(Storage::saveFile(path, bytes, ownerOnly), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
    }
};

TOLVY_TEST_MAIN(TestSaveFile, QCoreApplication)
#include "tst_savefile.moc"
