// A month's timesheet over a year of data: 250,000 screenshots, 20,000 intervals, 50
// projects of 5 tasks, some with rates. Prints how long the report of a month takes to
// read, add up and group as the Timesheet tab does, and how that compares with a day;
// and how long the signed bundle of that month takes, with its thumbnails.

#include "reports/evidencebundle.h"
#include "reports/signingkey.h"
#include "reports/timesheet.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "testmain.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
        // The month of the bundle has its thumbnails on the disk: small real JPEGs.
        const qint64 juneFrom = QDate(2026, 6, 1).startOfDay().toSecsSinceEpoch();
        const qint64 juneTo = QDate(2026, 7, 1).startOfDay().toSecsSinceEpoch();
        const QString thumbnails = dir.filePath(QStringLiteral("thumbnails/"));
        QVERIFY(QDir().mkpath(thumbnails));
        QImage picture(200, 112, QImage::Format_RGB32);
        picture.fill(QColor(40, 60, 90));
        {
            QPainter painter(&picture);
            painter.fillRect(10, 10, 120, 90, Qt::white);
            for (int y = 16; y < 96; y += 6)
                painter.fillRect(16, y, 40 + (y * 37) % 70, 2, Qt::darkGray);
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG", 80));
        int monthShots = 0;
        query.prepare("INSERT INTO screenshots (window_name, filename, thumbnail_filename, "
                      "date_created) VALUES ('Editor', 'f.jpg', ?, ?)");
        for (int i = 0; i < shots; ++i) {
            const qint64 at = start + qint64(i) * (year / shots);
            QString thumbnail = QStringLiteral("t.jpg");
            if (at >= juneFrom && at < juneTo) {
                thumbnail = thumbnails + Storage::thumbnailFileName(at * 1000);
                QFile file(thumbnail);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
                ++monthShots;
            }
            query.addBindValue(thumbnail);
            query.addBindValue(at);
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

        // As --export bundle does it: the key, the month read, the zip written and checked.
        const QString bundle = dir.filePath(QStringLiteral("june.zip"));
        QElapsedTimer timer;
        timer.start();
        QString error;
        const std::optional<SigningKey> key = SigningKey::loadOrCreate(dir.path(), &error);
        QVERIFY2(key, qPrintable(error));
        const Timesheet june =
            Timesheet::load(ReportRange::days(QDate(2026, 6, 1), QDate(2026, 6, 30)), {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(EvidenceBundle::write(june, *key, bundle, {}, &error), qPrintable(error));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const int inBundle = int(EvidenceBundle::pictures(june, false).size());
        QVERIFY(inBundle > monthShots / 8); // the time at the computer, a quarter of it
        qInfo("a bundle of %d intervals and %d of the month's %d thumbnails, %.1f MB, in %.2f s",
              int(june.entries().size()), inBundle, monthShots,
              double(QFileInfo(bundle).size()) / 1e6, seconds);
        qInfo("bundle_month_s %.2f", seconds);
        db.close();
    }
};

TOLVY_TEST_MAIN(TimesheetMonth, QGuiApplication)
#include "timesheetmonth.moc"
