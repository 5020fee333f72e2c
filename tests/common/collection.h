#pragma once

#include "storage/database.h"
#include "storage/datadirs.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

// A screenshot collection of its own for each test: the two folders and a database on the
// default connection, named after the data row so that rows never meet.
struct Collection
{
    QTemporaryDir dir;
    QSqlDatabase db;
    QString shots, thumbs;

    // Call with QVERIFY: false when it could not be made.
    bool open()
    {
        if (!dir.isValid())
            return false;
        const QString base = dir.filePath(QTest::currentDataTag()) + QDir::separator();
        shots = Storage::subDirPath(base, QStringLiteral("screenshots"));
        thumbs = Storage::subDirPath(base, QStringLiteral("thumbnails"));
        if (!QDir().mkpath(shots) || !QDir().mkpath(thumbs))
            return false;
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        return Storage::openDatabase(db, base + QStringLiteral("tolvy.db")).status ==
               Storage::OpenResult::Opened;
    }

    void close()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
};
