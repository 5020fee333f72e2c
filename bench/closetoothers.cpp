// The start-up pass that closes the data folder to other users, against a large
// collection: prints how long it takes the one time it goes through the files an earlier
// version left open to others, once more over files that are closed already, and at every
// later start, when it closes only the folders.
//
// TOLVY_CLOSE_FILES sets the number of screenshots (100000 by default).

#include "storage/datadirs.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

class CloseToOthers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closeALargeCollection()
    {
        const int files = qEnvironmentVariableIsSet("TOLVY_CLOSE_FILES")
                              ? qEnvironmentVariableIntValue("TOLVY_CLOSE_FILES")
                              : 100000;
        QTemporaryDir dir;
        const QString base = dir.path() + QDir::separator();
        const QString shots = Storage::subDirPath(base, QStringLiteral("screenshots"));
        const QString thumbs = Storage::subDirPath(base, QStringLiteral("thumbnails"));
        QVERIFY(QDir().mkpath(shots) && QDir().mkpath(thumbs));
        const auto open =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        for (int i = 0; i < files; ++i) {
            for (const QString &path :
                 {shots + Storage::screenshotFileName(i), thumbs + Storage::thumbnailFileName(i)}) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(file.setPermissions(open));
            }
        }

        QElapsedTimer first;
        first.start();
        QVERIFY(Storage::closeToOthers(base, true));
        const qint64 firstMs = first.elapsed();
        QCOMPARE(QFile::permissions(shots + Storage::screenshotFileName(files - 1)) & open,
                 QFile::ReadOwner | QFile::WriteOwner);
        QElapsedTimer again;
        again.start();
        QVERIFY(Storage::closeToOthers(base, true));
        const qint64 againMs = again.elapsed();
        QElapsedTimer later;
        later.start();
        QVERIFY(Storage::closeToOthers(base, false));
        const qint64 laterMs = later.elapsed();

        qInfo("closing %d screenshots with their thumbnails to other users: %lld ms the one "
              "time, %lld ms going through them again, %lld ms for the folders at a later start",
              files, firstMs, againMs, laterMs);
    }
};

TOLVY_TEST_MAIN(CloseToOthers, QCoreApplication)
#include "closetoothers.moc"
