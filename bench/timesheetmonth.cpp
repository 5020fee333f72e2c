// A month's timesheet over a year of data: 250,000 screenshots, 20,000 intervals, 50
// projects of 5 tasks, some with rates. Prints how long the report of a month takes to
// read, add up and group as the Timesheet tab does, and how that compares with a day.

#include "reports/timesheet.h"
#include "storage/database.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The median of a few runs of what the tab does for range, in milliseconds.
// groups: how many rows the tree of the last run had at its top.
double reportMs(const ReportRange &range, int *intervals, int *groups)
{
    QList<double> runs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        const Timesheet sheet = Timesheet::load(range);
        const auto tree = sheet.groups(Timesheet::ByProjectTask);
        const auto chart = sheet.secondsPerDay();
        runs << double(timer.nsecsElapsed()) / 1e6;
        *intervals = int(sheet.entries().size());
        *groups = chart.isEmpty() ? 0 : int(tree.size());
    }
    std::sort(runs.begin(), runs.end());
    return runs.at(runs.size() / 2);
}

} // namespace

class TimesheetMonth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthOfAYear()
    {
        QTemporaryDir dir;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        QCOMPARE(Storage::openDatabase(db, dir.filePath(QStringLiteral("tolvy.db"))).status,
                 Storage::OpenResult::Opened);
        const QDate firstDay(2026, 1, 1);
        const qint64 start = firstDay.startOfDay().toSecsSinceEpoch();
        constexpr int projects = 50, tasksPerProject = 5, intervals = 20000, shots = 250000;
        const qint64 year = 365 * 86400;

        QVERIFY(db.transaction());
        QSqlQuery query;
        for (int p = 0; p < projects; ++p) {
            query.prepare(
                "INSERT INTO projects (name, description, date_created) VALUES (?, '', 0)");
            query.addBindValue(QStringLiteral("Project %1").arg(p));
            QVERIFY(query.exec());
            const int pid = query.lastInsertId().toInt();
            if (p % 3 == 0) {
                query.prepare("INSERT INTO project_rates (pid, rate) VALUES (?, ?)");
                query.addBindValue(pid);
                query.addBindValue(40 + p);
                QVERIFY(query.exec());
            }
            for (int t = 0; t < tasksPerProject; ++t) {
                query.prepare("INSERT INTO tasks (title, pid, date_created) VALUES (?, ?, 0)");
                query.addBindValue(QStringLiteral("Task %1").arg(t));
                query.addBindValue(pid);
                QVERIFY(query.exec());
            }
        }
        // Touching intervals through the year, one kind of time after the other.
        const qint64 step = year / intervals;
        const char *const titles[] = {"", "Work", "Break", "Meeting"};
        query.prepare("INSERT INTO activity (tid, begin, end, length, title, description, type) "
                      "VALUES (?, ?, ?, ?, ?, '', ?)");
        for (int i = 0; i < intervals; ++i) {
            const qint64 begin = start + i * step;
            const char *title = titles[i % 4];
            query.addBindValue(2 + (i * 7) % (projects * tasksPerProject));
            query.addBindValue(begin);
            query.addBindValue(begin + step);
            query.addBindValue(step);
            query.addBindValue(QLatin1String(title));
            query.addBindValue(*title ? QStringLiteral("Away") : QStringLiteral("Desktop"));
            QVERIFY(query.exec());
        }
        query.prepare("INSERT INTO screenshots (window_name, filename, thumbnail_filename, "
                      "date_created) VALUES ('Editor', 'f.jpg', 't.jpg', ?)");
        for (int i = 0; i < shots; ++i) {
            query.addBindValue(start + qint64(i) * (year / shots));
            QVERIFY(query.exec());
        }
        QVERIFY(db.commit());

        int monthRows = 0, dayRows = 0, monthProjects = 0, dayProjects = 0;
        const double month = reportMs(ReportRange::days(QDate(2026, 6, 1), QDate(2026, 6, 30)),
                                      &monthRows, &monthProjects);
        const double day = reportMs(ReportRange::days(QDate(2026, 6, 10), QDate(2026, 6, 10)),
                                    &dayRows, &dayProjects);
        QVERIFY(monthRows > 1000);
        QCOMPARE(monthProjects, projects);
        QVERIFY(dayRows > 10 && dayProjects > 0);
        qInfo("a month of %d intervals in %.2f ms, a day of %d in %.2f ms", monthRows, month,
              dayRows, day);
        qInfo("timesheet_month_ms %.2f", month);
        qInfo("timesheet_month_vs_day_ratio %.2f", day > 0 ? month / day : 0.0);
        db.close();
    }
};

TOLVY_TEST_MAIN(TimesheetMonth, QCoreApplication)
#include "timesheetmonth.moc"
