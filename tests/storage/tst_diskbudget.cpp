#include "collection.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr qint64 T = 1600000000;     // the first capture, in seconds
constexpr qint64 ImageBytes = 10000; // every full-size image
constexpr qint64 ThumbBytes = 100;   // every thumbnail

bool writeBytes(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'j')) == size;
}

// What du counts for the files in the folders, in bytes: the folders' own entries aside.
qint64 du(const QStringList &dirs)
{
    QByteArray names;
    for (const QString &dir : dirs) {
        for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            names += QFile::encodeName(QDir(dir).filePath(name)) + '\0';
    }
    if (names.isEmpty())
        return 0;
    QProcess process;
    process.start(QStringLiteral("du"),
                  {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("--files0-from=-")});
    process.write(names);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return -1;
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    return lines.last().split('\t').first().toLongLong();
}

} // namespace

class TestDiskBudget : public QObject
{
    Q_OBJECT

    Collection m_c;

    // Row i is a capture one minute after row i - 1; a repeat carries the files of the row
    // before it, as an unchanged screen does.
    void addCaptures(int count, const QList<int> &repeats)
    {
        QString file, thumb;
        for (int i = 0; i < count; ++i) {
            const qint64 at = T + i * 60;
            if (!repeats.contains(i)) {
                file = m_c.shots + Storage::screenshotFileName(at * 1000);
                thumb = m_c.thumbs + Storage::thumbnailFileName(at * 1000);
                QVERIFY(writeBytes(file, ImageBytes) && writeBytes(thumb, ThumbBytes));
            }
            QSqlQuery insert;
            insert.prepare(QStringLiteral(
                "INSERT INTO screenshots (window_id, window_name, filename, thumbnail_filename, "
                "date_created, date_modified, size) VALUES ('1', :name, :f, :t, :d, :d, :s)"));
            insert.bindValue(QStringLiteral(":name"), QStringLiteral("Window %1").arg(i));
            insert.bindValue(QStringLiteral(":f"), file);
            insert.bindValue(QStringLiteral(":t"), thumb);
            insert.bindValue(QStringLiteral(":d"), at);
            insert.bindValue(QStringLiteral(":s"), ImageBytes + ThumbBytes);
            QVERIFY(insert.exec());
        }
    }

    // Per row, in time order: whether it still names a full image, and a thumbnail, that
    // exists.
    static QString rowsLeft()
    {
        QString left;
        QSqlQuery rows(QStringLiteral(
            "SELECT filename, thumbnail_filename FROM screenshots ORDER BY date_created"));
        while (rows.next()) {
            const QString file = rows.value(0).toString(), thumb = rows.value(1).toString();
            left += !file.isEmpty() && QFile::exists(file) ? QLatin1Char('F') : QLatin1Char('-');
            left += !thumb.isEmpty() && QFile::exists(thumb) ? QLatin1Char('t') : QLatin1Char('-');
            left += QLatin1Char(' ');
        }
        return left.trimmed();
    }

private Q_SLOTS:
    void init() { QVERIFY(m_c.open()); }

    void cleanup() { m_c.close(); }

    void keepsTheBudget_data()
    {
        // left: per row in time order, F while it has its full image, t its thumbnail.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("repeats");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("maxDays");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QString>("left");
        const qint64 one = ImageBytes + ThumbBytes;
        QTest::addRow("within the budget")
            << 4 << QList<int>() << 4 * one << 0 << T << "Ft Ft Ft Ft";
        QTest::addRow("past it: the oldest full images go, thumbnails stay")
            << 5 << QList<int>() << 3 * one + 2 * ThumbBytes << 0 << T << "-t -t Ft Ft Ft";
        QTest::addRow("thumbnails past a tenth of it go too, oldest first")
            << 5 << QList<int>() << 3 * ThumbBytes * 10 << 0 << T << "-- -- -t -t -t";
        QTest::addRow("repeats share their files: they go together, counted once")
            << 6 << QList<int>{1, 2, 4} << 2 * one + 2 * ThumbBytes << 0 << T
            << "-t -t -t Ft Ft Ft";
        QTest::addRow("full images older than the days set go, in the budget or not")
            << 4 << QList<int>() << 100 * one << 1 << T + 86400 + 150 << "-t -t -t Ft";
        QTest::addRow("days off: age alone removes nothing")
            << 4 << QList<int>() << 100 * one << 0 << T + 1000 * 86400 << "Ft Ft Ft Ft";
    }

    void keepsTheBudget()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, repeats);
        QFETCH(qint64, limit);
        QFETCH(int, maxDays);
        QFETCH(qint64, now);
        QFETCH(QString, left);
        addCaptures(count, repeats);
        Storage::DiskBudget budget(m_c.shots, m_c.thumbs);
        budget.scan();
        QCOMPARE(budget.total(), du({m_c.shots, m_c.thumbs}));
        budget.enforce(limit, maxDays, now);

        QCOMPARE(rowsLeft(), left);
        QSqlQuery rows(QStringLiteral("SELECT Count(*) FROM screenshots"));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), count); // the record of time stays whole
        // No row names a file that is gone.
        QSqlQuery names(QStringLiteral("SELECT filename, thumbnail_filename FROM screenshots"));
        while (names.next()) {
            for (int column : {0, 1}) {
                const QString path = names.value(column).toString();
                QVERIFY2(path.isEmpty() || QFile::exists(path), qPrintable(path));
            }
        }
        QCOMPARE(budget.total(), du({m_c.shots, m_c.thumbs}));
        QVERIFY(budget.total() <= limit);

        // The running total follows a later capture and keeps the budget with it alone.
        const qint64 at = T + count * 60;
        QVERIFY(writeBytes(m_c.shots + Storage::screenshotFileName(at * 1000), ImageBytes));
        QVERIFY(writeBytes(m_c.thumbs + Storage::thumbnailFileName(at * 1000), ThumbBytes));
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO screenshots (filename, thumbnail_filename, "
                                      "date_created) VALUES (:f, :t, :d)"));
        insert.bindValue(QStringLiteral(":f"), m_c.shots + Storage::screenshotFileName(at * 1000));
        insert.bindValue(QStringLiteral(":t"), m_c.thumbs + Storage::thumbnailFileName(at * 1000));
        insert.bindValue(QStringLiteral(":d"), at);
        QVERIFY(insert.exec());
        budget.added(ImageBytes, ThumbBytes);
        budget.enforce(limit, maxDays, now);
        QCOMPARE(budget.total(), du({m_c.shots, m_c.thumbs}));
        QVERIFY(budget.total() <= limit);
    }

    // The usage line: what is in use, the average of the last week (or of the days since the
    // first screenshot), when it is full.
    void usageTellsWhenTheBudgetIsReached_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("days"); // the days the average is taken over
        QTest::addColumn<QString>("average");
        QTest::addRow("first screenshot an hour ago") << T + 3600 << 1 << "%1 today;";
        QTest::addRow("a day and an hour ago")
            << T + 86400 + 3600 << 2 << "%1 a day over the last 2 days;";
        QTest::addRow("a week ago") << T + 7 * 86400 - 1 << 7 << "%1 a day over the last 7 days;";
    }

    void usageTellsWhenTheBudgetIsReached()
    {
        QFETCH(qint64, now);
        QFETCH(int, days);
        QFETCH(QString, average);
        addCaptures(7, {}); // all within the first minutes after T
        Storage::DiskBudget budget(m_c.shots, m_c.thumbs);
        budget.scan();
        const qint64 perDay = 7 * (ImageBytes + ThumbBytes) / days;
        QCOMPARE(Storage::DiskBudget::averagePerDay(now), perDay);
        Prefs::store().setValue(QLatin1String(Prefs::StorageLimitMb), 1);
        const QString text = budget.usageText(now);
        Prefs::store().clear();
        const auto size = [](qint64 bytes) {
            return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        };
        QVERIFY2(text.startsWith(size(budget.total()) + QStringLiteral(" of 1.0 MB in use, ") +
                                 average.arg(size(perDay))),
                 qPrintable(text));
        // 1 MB less what is used, at that rate.
        const qint64 left = (1024 * 1024 - budget.total()) / perDay;
        const QString when = QLocale().toString(
            QDateTime::fromSecsSinceEpoch(now).date().addDays(left), QLocale::ShortFormat);
        QVERIFY2(
            text.endsWith(
                QStringLiteral("the budget is reached in about %1 days, %2").arg(left).arg(when)),
            qPrintable(text));
    }
};

TOLVY_TEST_MAIN(TestDiskBudget, QCoreApplication)
#include "tst_diskbudget.moc"
