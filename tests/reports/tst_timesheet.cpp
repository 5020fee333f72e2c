#include "activity/recordcorrections.h"
#include "projectrows.h"
#include "reports/timesheet.h"
#include "storage/database.h"
#include "storage/projectstore.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// "Alpha" with tasks "A1" and "A2", "Beta" with "B1"; tids 2, 3, 4 after the default task.
const QStringList fixtureRows{
    "INSERT INTO projects (pid, name, description, date_created) VALUES (2, 'Alpha', '', 0)",
    "INSERT INTO projects (pid, name, description, date_created) VALUES (3, 'Beta', '', 0)",
    "INSERT INTO tasks (tid, title, pid) VALUES (2, 'A1', 2)",
    "INSERT INTO tasks (tid, title, pid) VALUES (3, 'A2', 2)",
    "INSERT INTO tasks (tid, title, pid) VALUES (4, 'B1', 3)"};

qint64 berlin(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch();
}

QString money(const TimesheetTotals &totals)
{
    return totals.hasAmount ? QString::number(double(totals.cents) / 100.0, 'f', 2)
                            : QStringLiteral("-");
}

// "label seconds billable amount" for each group, the children after their parent.
QStringList describe(const QList<TimesheetGroup> &groups, const QString &indent = QString())
{
    QStringList lines;
    for (const TimesheetGroup &group : groups) {
        lines << QStringLiteral("%1%2 %3 %4 %5")
                     .arg(indent, group.id == 0 ? group.date.toString(Qt::ISODate) : group.label)
                     .arg(group.totals.seconds)
                     .arg(group.totals.billableSeconds)
                     .arg(money(group.totals));
        lines << describe(group.children, indent + QStringLiteral("  "));
    }
    return lines;
}

} // namespace

class TestTimesheet : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The day and DST cases are written in Berlin's time.
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    }

    void init()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        const QString path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()));
        QFile::remove(path);
        QCOMPARE(Storage::openDatabase(db, path).status, Storage::OpenResult::Opened);
        for (const QString &sql : fixtureRows)
            QVERIFY2(QSqlQuery().exec(sql), qPrintable(sql));
    }

    void cleanup()
    {
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    // Rows are "tid type title begin end length", times local ISO; "-" is an empty title and
    // "_" a space.
    void totals_data()
    {
        QTest::addColumn<QStringList>("rates");    // "project pid rate" or "task tid rate"
        QTest::addColumn<QStringList>("billable"); // the titles billed; empty: the default
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("range"); // first..last day
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QStringList>("expected"); // describe() of the groups
        QTest::addColumn<QString>("total");        // "seconds billable amount"
        const int byTask = Timesheet::ByProjectTask, byDay = Timesheet::ByDayProject;

        QTest::addRow("project rate, task rate overrides it")
            << QStringList{"project 2 60", "task 3 90"} << QStringList()
            << QStringList{"2 Desktop - 2026-12-01T10:00:00 2026-12-01T10:30:00 1800",
                           "3 Desktop - 2026-12-01T10:30:00 2026-12-01T11:00:00 1800",
                           "4 Desktop - 2026-12-01T11:00:00 2026-12-01T12:00:00 3600"}
            << "2026-12-01..2026-12-01" << byTask
            << QStringList{"Alpha 3600 3600 75.00", "  A1 1800 1800 30.00", "  A2 1800 1800 45.00",
                           "Beta 3600 3600 -", "  B1 3600 3600 -"}
            << "7200 7200 75.00";
        QTest::addRow("absences billed by title")
            << QStringList{"project 2 100"} << QStringList()
            << QStringList{"2 Away Work 2026-12-01T09:00:00 2026-12-01T09:36:00 2160",
                           "2 Away Break 2026-12-01T09:36:00 2026-12-01T10:00:00 1440",
                           "2 Away Personal 2026-12-01T10:00:00 2026-12-01T10:06:00 360",
                           "2 Away Not_away 2026-12-01T10:06:00 2026-12-01T10:12:00 360",
                           "2 Away Other 2026-12-01T10:12:00 2026-12-01T10:18:00 360",
                           "2 Manual Visit 2026-12-01T14:00:00 2026-12-01T15:00:00 3600"}
            << "2026-12-01..2026-12-01" << byTask
            << QStringList{"Alpha 8280 6480 180.00", "  A1 8280 6480 180.00"} << "8280 6480 180.00";
        QTest::addRow("billed titles as set")
            << QStringList{"project 2 100"} << QStringList{"Meeting"}
            << QStringList{"2 Away Meeting 2026-12-01T09:00:00 2026-12-01T09:36:00 2160",
                           "2 Away Work 2026-12-01T09:36:00 2026-12-01T10:00:00 1440"}
            << "2026-12-01..2026-12-01" << byTask
            << QStringList{"Alpha 3600 2160 60.00", "  A1 3600 2160 60.00"} << "3600 2160 60.00";
        // An older row books less than its range: the part inside counts pro rata.
        QTest::addRow("range cuts an interval")
            << QStringList{"project 2 36"} << QStringList()
            << QStringList{"2 Desktop - 2026-11-30T23:00:00 2026-12-01T01:00:00 7000",
                           "2 Desktop - 2026-12-31T23:30:00 2027-01-01T00:30:00 3600"}
            << "2026-12-01..2026-12-31" << byTask
            << QStringList{"Alpha 5300 5300 53.00", "  A1 5300 5300 53.00"} << "5300 5300 53.00";
        QTest::addRow("midnight splits the days")
            << QStringList() << QStringList()
            << QStringList{"2 Desktop - 2026-12-01T23:00:00 2026-12-02T01:00:00 7200",
                           "4 Away Break 2026-12-02T01:00:00 2026-12-02T01:10:00 600"}
            << "2026-12-01..2026-12-02" << byDay
            << QStringList{"2026-12-01 3600 3600 -", "  Alpha 3600 3600 -",
                           "2026-12-02 4200 3600 -", "  Alpha 3600 3600 -", "  Beta 600 0 -"}
            << "7800 7200 -";
        // 25 hours from midnight to midnight at the end of summer time.
        QTest::addRow("a day of 25 hours")
            << QStringList{"project 3 10"} << QStringList()
            << QStringList{"4 Desktop - 2026-10-24T23:00:00 2026-10-26T01:00:00 97200"}
            << "2026-10-25..2026-10-25" << byDay
            << QStringList{"2026-10-25 90000 90000 250.00", "  Beta 90000 90000 250.00"}
            << "90000 90000 250.00";
        // Each line is rounded to the cent once; every total is the sum of its lines.
        QStringList short61;
        for (int i = 0; i < 20; ++i) {
            const QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(i * 61);
            short61 << QStringLiteral("2 Desktop - %1 %2 61")
                           .arg(at.toString(Qt::ISODate), at.addSecs(61).toString(Qt::ISODate));
        }
        QTest::addRow("many short intervals")
            << QStringList{"project 2 100"} << QStringList() << short61 << "2026-12-01..2026-12-01"
            << byTask << QStringList{"Alpha 1220 1220 33.80", "  A1 1220 1220 33.80"}
            << "1220 1220 33.80";
        QTest::addRow("two rates, halves away from zero")
            << QStringList{"project 2 90", "task 3 150"} << QStringList()
            << QStringList{"2 Desktop - 2026-12-01T09:00:00 2026-12-01T09:20:34 1234",
                           "2 Desktop - 2026-12-01T10:00:00 2026-12-01T10:20:35 1235",
                           "3 Desktop - 2026-12-01T11:00:00 2026-12-01T11:16:41 1001"}
            << "2026-12-01..2026-12-01" << byTask
            << QStringList{"Alpha 3470 3470 103.44", "  A1 2469 2469 61.73", "  A2 1001 1001 41.71"}
            << "3470 3470 103.44";
        QTest::addRow("a rate with three decimals")
            << QStringList{"project 2 12.345"} << QStringList()
            << QStringList{"2 Desktop - 2026-12-01T09:00:00 2026-12-01T09:30:00 1800",
                           "2 Desktop - 2026-12-01T10:00:00 2026-12-01T10:30:00 1800",
                           "2 Desktop - 2026-12-01T11:00:00 2026-12-01T11:30:00 1800"}
            << "2026-12-01..2026-12-01" << byTask
            << QStringList{"Alpha 5400 5400 18.51", "  A1 5400 5400 18.51"} << "5400 5400 18.51";
        // A line over midnight shares its cents out between the days, which add up to it.
        QTest::addRow("a day's share of a line's cents")
            << QStringList{"project 2 3.33"} << QStringList()
            << QStringList{"2 Desktop - 2026-12-01T23:00:00 2026-12-02T01:30:00 9000"}
            << "2026-12-01..2026-12-02" << byDay
            << QStringList{"2026-12-01 3600 3600 3.33", "  Alpha 3600 3600 3.33",
                           "2026-12-02 5400 5400 5.00", "  Alpha 5400 5400 5.00"}
            << "9000 9000 8.33";
        QTest::addRow("nothing in the range")
            << QStringList{"project 2 60"} << QStringList()
            << QStringList{"2 Desktop - 2026-11-30T22:00:00 2026-12-01T00:00:00 7200"}
            << "2026-12-01..2026-12-01" << byTask << QStringList() << "0 0 -";
    }

    void totals()
    {
        QFETCH(QStringList, rates);
        QFETCH(QStringList, billable);
        QFETCH(QStringList, rows);
        QFETCH(QString, range);
        QFETCH(int, grouping);
        QFETCH(QStringList, expected);
        QFETCH(QString, total);

        for (const QString &rate : std::as_const(rates)) {
            const QStringList f = rate.split(QLatin1Char(' '));
            const bool project = f.at(0) == QLatin1String("project");
            QVERIFY(project
                        ? Storage::ProjectStore::setProjectRate(f.at(1).toInt(), f.at(2).toDouble())
                        : Storage::ProjectStore::setTaskRate(f.at(1).toInt(), f.at(2).toDouble()));
        }
        if (!billable.isEmpty())
            QVERIFY(Storage::ProjectStore::setBillableTitles(billable));
        for (const QString &text : std::as_const(rows)) {
            QStringList f = text.split(QLatin1Char(' '));
            f[2].replace(QLatin1Char('_'), QLatin1Char(' '));
            QSqlQuery insert;
            insert.prepare("INSERT INTO activity (tid, begin, end, length, title, type) "
                           "VALUES (:tid, :begin, :end, :length, :title, :type)");
            insert.bindValue(":tid", f.at(0).toInt());
            insert.bindValue(":type", f.at(1));
            insert.bindValue(":title", f.at(2) == QLatin1String("-") ? QString() : f.at(2));
            insert.bindValue(":begin", berlin(f.at(3)));
            insert.bindValue(":end", berlin(f.at(4)));
            insert.bindValue(":length", f.at(5).toLongLong());
            QVERIFY2(insert.exec(), qPrintable(text));
        }
        const QStringList days = range.split(QLatin1String(".."));
        const ReportRange period = ReportRange::days(QDate::fromString(days.at(0), Qt::ISODate),
                                                     QDate::fromString(days.at(1), Qt::ISODate));
        QString error;
        const Timesheet sheet = Timesheet::load(period, {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(describe(sheet.groups(Timesheet::Grouping(grouping))), expected);
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(sheet.totals().seconds)
                     .arg(sheet.totals().billableSeconds)
                     .arg(money(sheet.totals())),
                 total);
        qint64 perEntry = 0, centsPerEntry = 0;
        for (const TimesheetEntry &entry : sheet.entries()) {
            perEntry += entry.seconds;
            centsPerEntry += entry.cents;
        }
        QCOMPARE(perEntry, sheet.totals().seconds);
        QCOMPARE(centsPerEntry, sheet.totals().cents);
        // Under every grouping the lines of a group add up to its totals.
        for (const auto by : {Timesheet::ByProjectTask, Timesheet::ByDayProject}) {
            for (const TimesheetGroup &outer : sheet.groups(by)) {
                for (const TimesheetGroup &inner : outer.children) {
                    qint64 seconds = 0, cents = 0;
                    for (const TimesheetLine &line : inner.lines) {
                        seconds += line.seconds;
                        cents += line.cents;
                    }
                    QCOMPARE(seconds, inner.totals.seconds);
                    QCOMPARE(cents, inner.totals.cents);
                }
            }
        }
        qint64 perDay = 0;
        const auto chart = sheet.secondsPerDay();
        for (const auto &projects : chart)
            for (qint64 seconds : projects)
                perDay += seconds;
        QCOMPARE(perDay, sheet.totals().seconds);
        QCOMPARE(chart.firstKey(), period.from.date());
        QCOMPARE(chart.lastKey(), period.to.addSecs(-1).date());
    }

    // The intervals not booked yet count, marked as running: read from the checkpoint by
    // another process, or handed in by the recorder, which knows them to the second. One
    // that ended while its row could not be written is kept beside the running one.
    void runningIntervalCounts_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<int>("givenEnd");   // minutes after 10:00; -1: none (away)
        QTest::addColumn<bool>("kept");      // 9:40 to 9:45 is kept, not in the table
        QTest::addColumn<qint64>("seconds"); // of the running entries; 0: none
        QTest::addRow("from the checkpoint") << false << 0 << false << qint64(1500);
        QTest::addRow("from the checkpoint, one kept") << false << 0 << true << qint64(1800);
        QTest::addRow("from the recorder") << true << 40 << false << qint64(2400);
        QTest::addRow("from the recorder, one kept") << true << 40 << true << qint64(2700);
        QTest::addRow("the recorder says away") << true << -1 << false << qint64(0);
        QTest::addRow("away, one kept") << true << -1 << true << qint64(300);
    }

    void runningIntervalCounts()
    {
        QFETCH(bool, given);
        QFETCH(int, givenEnd);
        QFETCH(bool, kept);
        QFETCH(qint64, seconds);
        QVERIFY(Storage::ProjectStore::setTaskRate(3, 60));
        const qint64 ten = berlin("2026-12-01T10:00:00");
        const RunningInterval keptInterval{3, ten - 1200, ten - 900};
        QSqlQuery insert;
        insert.prepare("INSERT INTO activity_checkpoint (tid, begin, end) VALUES (3, :b, :e)");
        // The recorder writes the kept ones first; the order of the rows is not relied on.
        insert.bindValue(":b", ten);
        insert.bindValue(":e", ten + 1500);
        QVERIFY(insert.exec());
        if (kept) {
            insert.bindValue(":b", keptInterval.begin);
            insert.bindValue(":e", keptInterval.end);
            QVERIFY(insert.exec());
        }
        QVERIFY(QSqlQuery().exec("INSERT INTO activity (tid, begin, end, length, type) VALUES "
                                 "(3, " +
                                 QString::number(ten - 600) + ", " + QString::number(ten) +
                                 ", 600, 'Desktop')"));
        TimesheetFilter filter;
        filter.runningGiven = given;
        if (given && kept)
            filter.running << keptInterval;
        if (givenEnd >= 0)
            filter.running << RunningInterval{3, ten, ten + givenEnd * 60};
        const Timesheet sheet =
            Timesheet::load(ReportRange::days(QDate(2026, 12, 1), QDate(2026, 12, 1)), filter);
        qint64 running = 0;
        qint64 cents = 0;
        for (const TimesheetEntry &entry : sheet.entries()) {
            if (entry.row.running) {
                QCOMPARE(entry.row.aid, 0);
                QCOMPARE(entry.row.task, QStringLiteral("A2"));
                QCOMPARE(entry.row.type, QStringLiteral("Desktop"));
                QVERIFY(entry.billable);
                running += entry.seconds;
                cents += entry.cents;
            }
        }
        QCOMPARE(running, seconds);
        QCOMPARE(cents, seconds * 60 * 100 / 3600);
        QCOMPARE(sheet.totals().seconds, 600 + seconds);
        const Timesheet::Billed task = Timesheet::taskTime(3, filter.running);
        QCOMPARE(task.billed, 600 + (given ? seconds : 0));
    }

    // Billed time rounded by the rule: the lines carry it, their cents follow it, and every
    // total is the sum of its lines. Rows are "tid minutes" on 2026-12-01 from 09:00 on,
    // one after the other, or "tid minutes @day" for another day of the month; task 3 is
    // billed at 60 an hour, task 2 at 100.
    void roundedBilledTime_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("per");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<qint64>>("billed"); // per line, oldest first
        QTest::addColumn<qint64>("cents");         // the sheet's

        const int interval = Rounding::PerInterval, dayTask = Rounding::PerDayAndTask;
        QTest::addRow("none") << 0 << interval << false << QStringList{"3 7", "3 8"}
                              << QList<qint64>{420, 480} << qint64(700 + 800);
        QTest::addRow("nearest 15 per interval")
            << 15 << interval << false << QStringList{"3 7", "3 8", "3 22", "3 23"}
            << QList<qint64>{0, 900, 900, 1800} << qint64(0 + 1500 + 1500 + 3000);
        QTest::addRow("up to 6 per interval")
            << 6 << interval << true << QStringList{"3 1", "3 6", "2 7"}
            << QList<qint64>{360, 360, 720} << qint64(600 + 600 + 2000);
        // 7 + 8 = 15 minutes of task 3 on one day: billed once as a quarter of an hour,
        // shared over its two lines; task 2's 7 minutes alone round away.
        QTest::addRow("nearest 15 per day and task")
            << 15 << dayTask << false << QStringList{"3 7", "2 7", "3 8"}
            << QList<qint64>{420, 0, 480} << qint64(700 + 0 + 800);
        QTest::addRow("up to 30 per day and task, two days")
            << 30 << dayTask << true << QStringList{"3 10", "3 10", "3 10 @2"}
            << QList<qint64>{900, 900, 1800} << qint64(1500 + 1500 + 3000);
        QTest::addRow("up to 1 per interval, odd seconds")
            << 1 << interval << true << QStringList{"3 0.5"} << QList<qint64>{60} << qint64(100);
    }

    void roundedBilledTime()
    {
        QFETCH(int, minutes);
        QFETCH(int, per);
        QFETCH(bool, up);
        QFETCH(QStringList, rows);
        QFETCH(QList<qint64>, billed);
        QFETCH(qint64, cents);
        QVERIFY(Storage::ProjectStore::setTaskRate(3, 60));
        QVERIFY(Storage::ProjectStore::setTaskRate(2, 100));
        qint64 at = berlin("2026-12-01T09:00:00");
        for (const QString &row : std::as_const(rows)) {
            const QStringList f = row.split(QLatin1Char(' '));
            const qint64 length = qRound64(f.at(1).toDouble() * 60);
            const qint64 begin = f.size() > 2 ? at + 86400 : at;
            QVERIFY(Rows::activity(f.at(0).toInt(), begin, begin + length, length) > 0);
            at += length;
        }
        TimesheetFilter filter;
        filter.rounding = Rounding{minutes, Rounding::Per(per), up};
        const Timesheet sheet =
            Timesheet::load(ReportRange::days(QDate(2026, 12, 1), QDate(2026, 12, 31)), filter);
        QList<qint64> lines;
        qint64 lineCents = 0;
        for (const TimesheetEntry &entry : sheet.entries()) {
            lines << entry.billedSeconds;
            lineCents += entry.cents;
        }
        QCOMPARE(lines, billed);
        QCOMPARE(sheet.totals().cents, cents);
        QCOMPARE(lineCents, cents);
        qint64 sum = 0;
        for (const qint64 each : std::as_const(billed))
            sum += each;
        QCOMPARE(sheet.totals().billedSeconds, sum);
        for (const auto by : {Timesheet::ByProjectTask, Timesheet::ByDayProject}) {
            qint64 groups = 0, groupCents = 0;
            for (const TimesheetGroup &group : sheet.groups(by)) {
                groups += group.totals.billedSeconds;
                groupCents += group.totals.cents;
                for (const TimesheetGroup &inner : group.children) {
                    qint64 own = 0;
                    for (const TimesheetLine &line : inner.lines)
                        own += line.billedSeconds;
                    QCOMPARE(own, inner.totals.billedSeconds);
                }
            }
            QCOMPARE(groups, sum);
            QCOMPARE(groupCents, cents);
        }
    }

    // Where each row comes from: as recorded, answered, added, or changed by a correction;
    // an undo that brings a row back as it was makes it what it was.
    void sourceOfEachRow_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("sources"); // of the rows by begin
        QTest::addRow("as recorded") << "" << QStringList{"captured", "answered", "captured"};
        QTest::addRow("edited") << "edit" << QStringList{"corrected", "answered", "captured"};
        QTest::addRow("edited, undone")
            << "edit undo" << QStringList{"captured", "answered", "captured"};
        QTest::addRow("edited, undone, redone")
            << "edit undo redo" << QStringList{"corrected", "answered", "captured"};
        QTest::addRow("split") << "split"
                               << QStringList{"corrected", "corrected", "answered", "captured"};
        QTest::addRow("moved") << "move" << QStringList{"captured", "corrected", "captured"};
        QTest::addRow("added") << "add"
                               << QStringList{"captured", "answered", "manual", "captured"};
    }

    void sourceOfEachRow()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, sources);
        const qint64 nine = berlin("2026-12-01T09:00:00");
        const int first = Rows::activity(2, nine, nine + 1800, 1800);
        const int away = Rows::activity(2, nine + 1800, nine + 2400, 600, "Work", "Away");
        Rows::activity(3, nine + 7200, nine + 9000, 1800);
        RecordCorrections corrections;
        QString error;
        const QStringList steps = op.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &step : steps) {
            bool done = true;
            if (step == "edit") {
                Storage::Interval row = *Storage::RecordStore::interval(first);
                row.title = QStringLiteral("Review");
                done = corrections.edit(row, &error);
            } else if (step == "split") {
                done = corrections.split(first, nine + 600, &error);
            } else if (step == "move") {
                done = corrections.move(away, 4, &error);
            } else if (step == "add") {
                Storage::Interval manual;
                manual.tid = 4;
                manual.begin = nine + 3600;
                manual.end = nine + 5400;
                done = corrections.add(manual, &error) > 0;
            } else if (step == "undo") {
                corrections.undoStack()->undo();
            } else {
                corrections.undoStack()->redo();
            }
            QVERIFY2(done, qPrintable(error));
        }
        const Timesheet sheet =
            Timesheet::load(ReportRange::days(QDate(2026, 12, 1), QDate(2026, 12, 1)));
        QStringList found;
        for (const TimesheetEntry &entry : sheet.entries())
            found << Timesheet::sourceName(entry.source);
        QCOMPARE(found, sources);
    }

    // The screenshots of a row are those taken in its seconds inside the range, the first
    // second in, the last out; an absence and a row added by hand have none, whatever was
    // captured then.
    void screenshotsOfEachRow()
    {
        const qint64 midnight = berlin("2026-12-02T00:00:00");
        // 23:50 to 00:10 across the range's end, then an absence, then a row by hand.
        Rows::activity(2, midnight - 600, midnight + 600, 1200);
        const qint64 ten = berlin("2026-12-01T10:00:00");
        Rows::activity(2, ten, ten + 1800, 1800);
        Rows::activity(2, ten + 1800, ten + 2400, 600, "Work", "Away");
        Rows::activity(2, ten + 2400, ten + 3000, 600, "Visit", "Manual");
        const QList<qint64> taken{ten - 1,        ten,          ten + 1799,
                                  ten + 1800,     ten + 2000,   ten + 2500,
                                  midnight - 600, midnight - 1, midnight};
        QHash<qint64, qint64> sidAt;
        for (const qint64 when : taken) {
            Storage::Screenshot shot;
            shot.dateCreated = when;
            shot.filename = QStringLiteral("/shots/%1.jpg").arg(when);
            sidAt.insert(when, Storage::ScreenshotStore::insert(shot));
        }
        const Timesheet sheet =
            Timesheet::load(ReportRange::days(QDate(2026, 12, 1), QDate(2026, 12, 1)));
        QList<QList<qint64>> found;
        for (const TimesheetEntry &entry : sheet.entries()) {
            QList<qint64> sids;
            for (const Storage::Screenshot &shot : entry.screenshots)
                sids << shot.sid;
            found << sids;
        }
        const QList<QList<qint64>> expected{
            {sidAt[ten], sidAt[ten + 1799]}, {}, {}, {sidAt[midnight - 600], sidAt[midnight - 1]}};
        QCOMPARE(found, expected);
    }

    void ranges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addRow("today") << int(ReportRange::Today) << "2026-12-16T15:00:00"
                               << "de_DE"
                               << "2026-12-16T00:00:00"
                               << "2026-12-17T00:00:00";
        QTest::addRow("week from Monday") << int(ReportRange::ThisWeek) << "2026-12-16T15:00:00"
                                          << "de_DE"
                                          << "2026-12-14T00:00:00"
                                          << "2026-12-21T00:00:00";
        QTest::addRow("week from Sunday") << int(ReportRange::ThisWeek) << "2026-12-16T15:00:00"
                                          << "en_US"
                                          << "2026-12-13T00:00:00"
                                          << "2026-12-20T00:00:00";
        QTest::addRow("this month") << int(ReportRange::ThisMonth) << "2026-12-31T23:59:59"
                                    << "de_DE"
                                    << "2026-12-01T00:00:00"
                                    << "2027-01-01T00:00:00";
        QTest::addRow("last month in January")
            << int(ReportRange::LastMonth) << "2027-01-01T00:00:00"
            << "de_DE"
            << "2026-12-01T00:00:00"
            << "2027-01-01T00:00:00";
    }

    void ranges()
    {
        QFETCH(int, kind);
        QFETCH(QString, now);
        QFETCH(QString, locale);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const ReportRange range = ReportRange::of(
            ReportRange::Kind(kind), QDateTime::fromString(now, Qt::ISODate), QLocale(locale));
        QCOMPARE(range.from, QDateTime::fromString(from, Qt::ISODate));
        QCOMPARE(range.to, QDateTime::fromString(to, Qt::ISODate));
    }
};

TOLVY_TEST_MAIN(TestTimesheet, QCoreApplication)
#include "tst_timesheet.moc"
