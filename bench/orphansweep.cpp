// The start-up sweep for files a crash left without a row, against a large collection:
// prints how long it takes after a clean exit (no file newer than the newest row) and
// after a crash (a few newer files, some without a row).
//
// TOLVY_SWEEP_FILES sets the number of screenshots (100000 by default).

#include "capture/orphans.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

class OrphanSweep : public QObject
{
    Q_OBJECT

    static void touch(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }

private Q_SLOTS:
    void sweepOfALargeCollection()
    {
        const int files = qEnvironmentVariableIsSet("TOLVY_SWEEP_FILES")
                              ? qEnvironmentVariableIntValue("TOLVY_SWEEP_FILES")
                              : 100000;
        QTemporaryDir dir;
        const QString base = dir.path() + QDir::separator();
        const QString shots = Storage::subDirPath(base, QStringLiteral("screenshots"));
        const QString thumbs = Storage::subDirPath(base, QStringLiteral("thumbnails"));
        QVERIFY(QDir().mkpath(shots) && QDir().mkpath(thumbs));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        QCOMPARE(Storage::openDatabase(db, base + QStringLiteral("tolvy.db")).status,
                 Storage::OpenResult::Opened);

        // A year of captures every 30 seconds during the working day, all with their rows.
        const qint64 first = 1600000000000;
        db.transaction();
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO screenshots (window_name, filename, "
                                      "thumbnail_filename, date_created) VALUES ('Editor', :f, "
                                      ":t, :d)"));
        for (int i = 0; i < files; ++i) {
            const qint64 ms = first + qint64(i) * 30000;
            touch(shots + Storage::screenshotFileName(ms));
            touch(thumbs + Storage::thumbnailFileName(ms));
            insert.bindValue(QStringLiteral(":f"), shots + Storage::screenshotFileName(ms));
            insert.bindValue(QStringLiteral(":t"), thumbs + Storage::thumbnailFileName(ms));
            insert.bindValue(QStringLiteral(":d"), ms / 1000);
            QVERIFY(insert.exec());
        }
        db.commit();

        QElapsedTimer clean;
        clean.start();
        const Capture::Sweep none = Capture::sweepUnrecorded(shots, thumbs);
        QVERIFY(none.removed.isEmpty() && none.adopted.isEmpty());
        const qint64 cleanMs = clean.elapsed();

        // A crash: two captures after the last row, one of them with only its full image,
        // and an unfinished write.
        const qint64 after = first + qint64(files) * 30000;
        touch(shots + Storage::screenshotFileName(after));
        touch(thumbs + Storage::thumbnailFileName(after));
        touch(shots + Storage::screenshotFileName(after + 30000));
        touch(shots + Storage::screenshotFileName(after + 60000) + QStringLiteral(".a1b2c3"));
        QElapsedTimer crash;
        crash.start();
        const Capture::Sweep sweep = Capture::sweepUnrecorded(shots, thumbs);
        QCOMPARE(sweep.adopted.size(), 1);
        QCOMPARE(sweep.removed.size(), 1);
        const qint64 crashMs = crash.elapsed();

        qInfo("sweep of %d screenshots with their thumbnails and rows: %lld ms after a clean "
              "exit, %lld ms after a crash that left 4 files",
              files, cleanMs, crashMs);
        db.close();
    }
};

TOLVY_TEST_MAIN(OrphanSweep, QCoreApplication)
#include "orphansweep.moc"
