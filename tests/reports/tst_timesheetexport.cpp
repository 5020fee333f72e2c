#include "filehash.h"
#include "reports/timesheet.h"
#include "reports/timesheetexport.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "testmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Texts a spreadsheet would run as formulas, and ones a CSV writer must quote.
const QString formula = QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
const QString quoted = QStringLiteral("a, \"b\"\nc");

// Runs a program; its standard output, or a failure with its standard error.
QByteArray runTool(const QString &program, const QStringList &arguments, int *status,
                   const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        *status = -1;
        return process.errorString().toUtf8();
    }
    *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return *status == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
}

} // namespace

class TestTimesheetExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    Timesheet december() const
    {
        return Timesheet::load(ReportRange::days(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    }

private Q_SLOTS:
    // The program's own database in the test profile, so that the command line finds it:
    // two projects, one with a rate, and titles that try to be formulas.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(Storage::dataDirPath()));
        m_path = Storage::dataDirPath() + QLatin1String(Storage::DatabaseFileName);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        QCOMPARE(Storage::openDatabase(db, m_path).status, Storage::OpenResult::Opened);
        const QStringList rows{
            "INSERT INTO projects (pid, name, description, date_created) VALUES (2, 'Alpha', '', "
            "0)",
            "INSERT INTO projects (pid, name, description, date_created) VALUES (3, '+Beta', '', "
            "0)",
            "INSERT INTO tasks (tid, title, pid) VALUES (2, '@A1', 2)",
            "INSERT INTO tasks (tid, title, pid) VALUES (3, 'B1', 3)",
            "INSERT INTO project_rates (pid, rate) VALUES (2, 80)",
            // 2026-12-01 09:00 in Berlin is 08:00 UTC.
            "INSERT INTO activity (tid, begin, end, length, title, description, type) VALUES "
            "(2, 1796112000, 1796113800, 1800, '', '-1+1', 'Desktop')",
            "INSERT INTO activity (tid, begin, end, length, title, description, type) VALUES "
            "(2, 1796113800, 1796114700, 900, 'Break', '\tlunch', 'Away')",
            "INSERT INTO activity (tid, begin, end, length, title, description, type) VALUES "
            "(3, 1796114700, 1796118300, 3600, 'Work', '', 'Away')",
            // Outside the range.
            "INSERT INTO activity (tid, begin, end, length, title, description, type) VALUES "
            "(3, 1798790400, 1798794000, 3600, '', '', 'Desktop')"};
        for (const QString &sql : rows)
            QVERIFY2(QSqlQuery().exec(sql), qPrintable(sql));
        // November: one project at 100 an hour whose task Build has its own rate, twenty
        // short intervals whose amounts are rounded each, and the running interval.
        const qint64 nov10 = QDateTime(QDate(2026, 11, 10), QTime(9, 0)).toSecsSinceEpoch();
        QStringList november{
            "INSERT INTO projects (pid, name, description, date_created) VALUES (4, 'Gamma', '', "
            "0)",
            "INSERT INTO tasks (tid, title, pid) VALUES (4, 'Design', 4)",
            "INSERT INTO tasks (tid, title, pid) VALUES (5, 'Build', 4)",
            "INSERT INTO project_rates (pid, rate) VALUES (4, 100)",
            "INSERT INTO task_rates (tid, rate) VALUES (5, 150)",
            QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, description, "
                           "type) VALUES (5, %1, %2, 1234, '', '', 'Desktop')")
                .arg(nov10 + 3600)
                .arg(nov10 + 3600 + 1234),
            QStringLiteral("INSERT INTO activity_checkpoint (tid, begin, end) VALUES (4, %1, %2)")
                .arg(nov10 + 10 * 86400)
                .arg(nov10 + 10 * 86400 + 600)};
        for (int i = 0; i < 20; ++i) {
            november << QStringLiteral("INSERT INTO activity (tid, begin, end, length, title, "
                                       "description, type) VALUES (4, %1, %2, 61, '', '', "
                                       "'Desktop')")
                            .arg(nov10 + i * 61)
                            .arg(nov10 + (i + 1) * 61);
        }
        for (const QString &sql : std::as_const(november))
            QVERIFY2(QSqlQuery().exec(sql), qPrintable(sql));
        QSqlQuery odd;
        odd.prepare("INSERT INTO activity (tid, begin, end, length, title, description, type) "
                    "VALUES (3, 1796200000, 1796200600, 600, :title, :description, 'Manual')");
        odd.bindValue(":title", formula);
        odd.bindValue(":description", quoted);
        QVERIFY(odd.exec());
    }

    // Read back by Python's csv module, every cell as written, none a formula.
    void csvReadByPython()
    {
        const QString file = m_dir.filePath("sheet.csv");
        QString error;
        QVERIFY2(TimesheetExport::write(december(), TimesheetExport::Csv, file, &error),
                 qPrintable(error));
        int status = 0;
        const QByteArray json =
            runTool("python3",
                    {"-c",
                     "import csv, json, sys\n"
                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                     "    print(json.dumps(list(csv.reader(f, strict=True))))",
                     file},
                    &status);
        QVERIFY2(status == 0, json.constData());
        const QJsonArray lines = QJsonDocument::fromJson(json).array();
        QCOMPARE(lines.size(), 5);
        QStringList cells;
        for (const QJsonValue &line : lines) {
            QStringList values;
            for (const QJsonValue &cell : line.toArray())
                values << cell.toString();
            QCOMPARE(values.size(), 16);
            cells << values.join(QLatin1Char('|'));
        }
        QCOMPARE(cells.at(0), QString::fromLatin1(TimesheetExport::CsvHeader).replace(',', '|'));
        QCOMPARE(cells.at(1), "2026-12-01|2026-12-01T09:00:00+01:00|2026-12-01T09:30:00+01:00|"
                              "Alpha|'@A1|Desktop||'-1+1|1800|1800|yes|80.00|40.00|no|0|captured");
        QCOMPARE(cells.at(2), "2026-12-01|2026-12-01T09:30:00+01:00|2026-12-01T09:45:00+01:00|"
                              "Alpha|'@A1|Away|Break|'\tlunch|900|0|no|80.00|0.00|no|0|answered");
        QCOMPARE(cells.at(3), "2026-12-01|2026-12-01T09:45:00+01:00|2026-12-01T10:45:00+01:00|"
                              "'+Beta|B1|Away|Work||3600|3600|yes|||no|0|answered");
        QCOMPARE(cells.at(4), "2026-12-02|2026-12-02T09:26:40+01:00|2026-12-02T09:36:40+01:00|"
                              "'+Beta|B1|Manual|'" +
                                  formula + "|" + quoted + "|600|600|yes|||no|0|manual");
    }

    void jsonCheckedByJsonTool()
    {
        const QString file = m_dir.filePath("sheet.json");
        QString error;
        QVERIFY2(TimesheetExport::write(december(), TimesheetExport::Json, file, &error),
                 qPrintable(error));
        int status = 0;
        const QByteArray checked = runTool("python3", {"-m", "json.tool", file}, &status);
        QVERIFY2(status == 0, checked.constData());
        const QJsonObject root = QJsonDocument::fromJson(checked).object();
        QCOMPARE(root.value("from").toString(), "2026-12-01T00:00:00+01:00");
        QCOMPARE(root.value("to").toString(), "2027-01-01T00:00:00+01:00");
        const QJsonArray intervals = root.value("intervals").toArray();
        QCOMPARE(intervals.size(), 4);
        const QJsonObject first = intervals.at(0).toObject();
        QCOMPARE(first.keys().size(), 17);
        QCOMPARE(first.value("source").toString(), "captured");
        QCOMPARE(first.value("billed_seconds").toInt(), 1800);
        QCOMPARE(intervals.at(1).toObject().value("billed_seconds").toInt(), 0);
        QCOMPARE(first.value("running"), QJsonValue(false));
        QVERIFY(first.value("seconds").isDouble());
        QCOMPARE(first.value("seconds").toInt(), 1800);
        QCOMPARE(first.value("billable"), QJsonValue(true));
        QCOMPARE(intervals.at(1).toObject().value("billable"), QJsonValue(false));
        QCOMPARE(first.value("amount").toDouble(), 40.0);
        QVERIFY(intervals.at(2).toObject().value("rate").isNull());
        QCOMPARE(intervals.at(3).toObject().value("title").toString(), formula);

        const QJsonObject totals = root.value("totals").toObject();
        QCOMPARE(totals.value("seconds").toInt(), 6900);
        QCOMPARE(totals.value("billable_seconds").toInt(), 6000);
        QCOMPARE(totals.value("amount").toDouble(), 40.0);
        const QJsonArray projects = totals.value("projects").toArray();
        QCOMPARE(projects.size(), 2);
        const QJsonObject beta = projects.at(0).toObject();
        QCOMPARE(beta.value("project").toString(), "+Beta");
        QCOMPARE(beta.value("seconds").toInt(), 4200);
        QVERIFY(beta.value("amount").isNull());
        const QJsonObject alpha = projects.at(1).toObject();
        QCOMPARE(alpha.value("billable_seconds").toInt(), 1800);
        const QJsonArray tasks = alpha.value("tasks").toArray();
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.at(0).toObject().value("task").toString(), "@A1");
        QCOMPARE(tasks.at(0).toObject().value("seconds").toInt(), 2700);
    }

    // One page per project, its rate and amount in the text pdftotext reads.
    void pdfReadByPdftotext()
    {
        const QString file = m_dir.filePath("sheet.pdf");
        QString error;
        QVERIFY2(TimesheetExport::write(december(), TimesheetExport::Pdf, file, &error),
                 qPrintable(error));
        int status = 0;
        const QByteArray info = runTool("pdfinfo", {file}, &status);
        QVERIFY2(status == 0, info.constData());
        QVERIFY2(QRegularExpression("\\nPages:\\s+3\\n").match(QString::fromUtf8(info)).hasMatch(),
                 info.constData());
        const auto page = [&](int number) {
            return QString::fromUtf8(runTool("pdftotext",
                                             {"-layout", "-f", QString::number(number), "-l",
                                              QString::number(number), file, "-"},
                                             &status));
        };
        // First the summary: each project's hours, billed hours and amount, and the rule.
        const QStringList summary = page(1).split(QLatin1Char('\n'));
        QCOMPARE(status, 0);
        const auto summaryLine = [&](const QString &start) {
            for (const QString &line : summary) {
                if (line.simplified().startsWith(start))
                    return line.simplified();
            }
            return QString();
        };
        QCOMPARE(summaryLine("Alpha"), QStringLiteral("Alpha 0:45 0:30 0:30 40.00"));
        QCOMPARE(summaryLine("+Beta"), QStringLiteral("+Beta 1:10 1:10 1:10"));
        QCOMPARE(summaryLine("Total"), QStringLiteral("Total 1:55 1:40 1:40 40.00"));
        QVERIFY2(summary.join(' ').simplified().contains(
                     "Billed time is the time recorded, not rounded."),
                 qPrintable(summary.join('\n')));
        const QString page2 = page(2);
        QVERIFY2(page2.contains("Timesheet: +Beta"), qPrintable(page2));
        QVERIFY2(!page2.contains("Alpha"), qPrintable(page2));
        const QString page3 = page(3).simplified();
        QVERIFY2(page3.contains("Timesheet: Alpha"), qPrintable(page3));
        QVERIFY2(page3.contains("Rate: 80.00 per hour. Amount: 40.00"), qPrintable(page3));
        QVERIFY2(page3.contains("Total: 0:45 (0.75 h), billed 0:30 (0.50 h)"), qPrintable(page3));
    }

    // A page a client can check: every line with its rate, a project rate only where all
    // lines have it, hours rounded to the minute, and an amount that is the sum of its lines.
    void pdfShowsTheRateOfEachLine()
    {
        const QString file = m_dir.filePath("gamma.pdf");
        QString error;
        QVERIFY2(TimesheetExport::write(
                     Timesheet::load(ReportRange::days(QDate(2026, 11, 10), QDate(2026, 11, 10))),
                     TimesheetExport::Pdf, file, &error),
                 qPrintable(error));
        int status = 0;
        const QString text =
            QString::fromUtf8(runTool("pdftotext", {"-layout", file, "-"}, &status));
        QCOMPARE(status, 0);
        QVERIFY2(!text.contains("per hour"), qPrintable(text));
        QVERIFY2(text.contains("Amount: 85.22"), qPrintable(text));
        const QStringList lines = text.split(QLatin1Char('\n'));
        const auto line = [&](const QString &part) {
            for (const QString &each : lines) {
                if (each.contains(part))
                    return each.simplified();
            }
            return QString();
        };
        // 1234 s are 20 min 34 s: 0:21, not 0:20.
        QVERIFY2(line("Build").contains("0:21 0:21 150.00 51.42"), qPrintable(text));
        QVERIFY2(line("Build: total").contains("0:21"), qPrintable(text));
        QVERIFY2(line("Build: total").contains("150.00 51.42"), qPrintable(text));
        QVERIFY2(line("Design: total").contains("100.00 33.80"), qPrintable(text));
        QVERIFY2(text.simplified().count(QStringLiteral("0:01 0:01 100.00 1.69")) == 20,
                 qPrintable(text));
    }

    // In every file the amounts of the lines add up to the totals to the cent, and the
    // interval still running is there, marked, as far as its checkpoint goes.
    void amountsAddUpInTheFiles_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("running");
        QTest::addRow("short intervals and two rates") << "2026-11-10"
                                                       << "85.22" << 0;
        QTest::addRow("the running interval") << "2026-11-20"
                                              << "16.67" << 1;
    }

    void amountsAddUpInTheFiles()
    {
        QFETCH(QString, day);
        QFETCH(QString, total);
        QFETCH(int, running);
        const QDate date = QDate::fromString(day, Qt::ISODate);
        const Timesheet sheet = Timesheet::load(ReportRange::days(date, date));
        int status = 0;
        const QByteArray sums =
            runTool("python3",
                    {"-c", "import csv, io, json, sys\n"
                           "from decimal import Decimal\n"
                           "rows = list(csv.DictReader(io.StringIO(sys.stdin.read())))\n"
                           "print(sum(Decimal(r['amount']) for r in rows if r['amount']), "
                           "sum(r['running'] == 'yes' for r in rows))"},
                    &status, TimesheetExport::toCsv(sheet));
        QVERIFY2(status == 0, sums.constData());
        QCOMPARE(QString::fromUtf8(sums).trimmed(),
                 QStringLiteral("%1 %2").arg(total).arg(running));

        const QJsonObject root = QJsonDocument::fromJson(TimesheetExport::toJson(sheet)).object();
        qint64 cents = 0;
        int runningLines = 0;
        for (const QJsonValue &interval : root.value("intervals").toArray()) {
            cents += qRound64(interval.toObject().value("amount").toDouble() * 100);
            runningLines += interval.toObject().value("running").toBool();
        }
        QCOMPARE(runningLines, running);
        const QJsonObject totals = root.value("totals").toObject();
        QCOMPARE(qRound64(totals.value("amount").toDouble() * 100), cents);
        QCOMPARE(QString::number(totals.value("amount").toDouble(), 'f', 2), total);
        for (const QJsonValue &project : totals.value("projects").toArray()) {
            qint64 perTask = 0;
            for (const QJsonValue &task : project.toObject().value("tasks").toArray())
                perTask += qRound64(task.toObject().value("amount").toDouble() * 100);
            QCOMPARE(qRound64(project.toObject().value("amount").toDouble() * 100), perTask);
        }
    }

    // A day with screenshots: the PDF shows at most one for each ten minutes of an interval,
    // from the thumbnails, unless switched off; the JSON names each file with its hash, and
    // a corrected line is marked. 2026-10-05, a day no other case reads.
    void evidenceInEveryExport()
    {
        const qint64 nine = QDateTime(QDate(2026, 10, 5), QTime(9, 0)).toSecsSinceEpoch();
        QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO activity (tid, begin, end, length, "
                                                "title, description, type) VALUES (2, %1, %2, "
                                                "1800, '', '', 'Desktop')")
                                     .arg(nine)
                                     .arg(nine + 1800)));
        QSqlQuery lastRow("SELECT max(aid) FROM activity");
        QVERIFY(lastRow.next());
        const int aid = lastRow.value(0).toInt();
        // 09:00 and 09:05 share the first ten minutes; 09:12 and 09:25 have theirs. One at
        // 09:12 has lost its full image to the disk budget: its thumbnail stands in.
        QStringList files;
        for (const int minute : {0, 5, 12, 25}) {
            QImage thumbnail(178, 100, QImage::Format_RGB32);
            thumbnail.fill(QColor::fromHsv(minute * 10, 255, 255));
            const QString thumb = m_dir.filePath(QStringLiteral("t%1.jpg").arg(minute));
            const QString full = m_dir.filePath(QStringLiteral("f%1.jpg").arg(minute));
            QVERIFY(thumbnail.save(thumb, "JPEG"));
            QVERIFY(thumbnail.scaled(640, 360).save(full, "JPEG"));
            QSqlQuery shot;
            shot.prepare("INSERT INTO screenshots (window_id, window_name, thumbnail_filename, "
                         "filename, date_created, date_modified, size) VALUES ('0', 'w', ?, ?, "
                         "?, ?, 0)");
            shot.addBindValue(thumb);
            shot.addBindValue(minute == 12 ? QString() : full);
            shot.addBindValue(nine + minute * 60);
            shot.addBindValue(nine + minute * 60);
            QVERIFY(shot.exec());
            files << (minute == 12 ? thumb : full);
        }
        const ReportRange day = ReportRange::days(QDate(2026, 10, 5), QDate(2026, 10, 5));
        const auto imagesIn = [&](bool screenshots) {
            const QString file = m_dir.filePath(QStringLiteral("evidence%1.pdf").arg(screenshots));
            QString error;
            TimesheetExport::PdfOptions options;
            options.screenshots = screenshots;
            if (!TimesheetExport::writePdf(Timesheet::load(day), file, &error, options))
                return -1;
            int status = 0;
            const QStringList list =
                QString::fromUtf8(runTool("pdfimages", {"-list", file}, &status))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Two lines of header, then one per image.
            return status == 0 ? int(list.size()) - 2 : -1;
        };
        QCOMPARE(imagesIn(true), 3);
        QCOMPARE(imagesIn(false), 0);

        const QJsonArray intervals =
            QJsonDocument::fromJson(TimesheetExport::toJson(Timesheet::load(day)))
                .object()
                .value("intervals")
                .toArray();
        QCOMPARE(intervals.size(), 1);
        const QJsonArray shots = intervals.at(0).toObject().value("screenshots").toArray();
        QCOMPARE(shots.size(), 4);
        for (int i = 0; i < shots.size(); ++i) {
            const QJsonObject shot = shots.at(i).toObject();
            QCOMPARE(shot.value("file").toString(), files.at(i));
            int status = 0;
            const QByteArray sum = runTool("sha256sum", {files.at(i)}, &status);
            QCOMPARE(shot.value("sha256").toString().toLatin1(), sum.left(64));
        }
        QCOMPARE(shots.at(1).toObject().value("time").toString(), "2026-10-05T09:05:00+02:00");

        // A correction marks the line in the PDF and in the data.
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("INSERT INTO corrections (at, action, label, rows_before, rows_after, "
                           "span_begin, span_end) VALUES (0, 'edit', 'Edit Interval', "
                           "'[{\"aid\":%1,\"begin\":%2,\"end\":%3,\"length\":1800,\"tid\":2,"
                           "\"title\":\"Old\",\"type\":\"Desktop\"}]', '[]', %2, %3)")
                .arg(aid)
                .arg(nine)
                .arg(nine + 1800)));
        const QString file = m_dir.filePath("corrected.pdf");
        QString error;
        QVERIFY(TimesheetExport::writePdf(Timesheet::load(day), file, &error));
        int status = 0;
        const QString text = QString::fromUtf8(runTool("pdftotext", {file, "-"}, &status));
        QVERIFY2(text.contains("(corrected)"), qPrintable(text));
        QVERIFY(TimesheetExport::toCsv(Timesheet::load(day)).contains(",4,corrected\r\n"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // in the output, or in the error
        QTest::addRow("csv of one project")
            << QStringList{"--export", "csv",        "--from",    "2026-12-01",
                           "--to",     "2026-12-31", "--project", "+Beta"}
            << 0 << "\"'+Beta\",B1,Away,Work,,3600,3600,yes,,";
        QTest::addRow("json to a file")
            << QStringList{"--export", "json",       "--from",   "2026-12-02",
                           "--to",     "2026-12-02", "--output", "OUT"}
            << 0 << "\"seconds\": 600";
        QTest::addRow("pdf to a file")
            << QStringList{"--export", "pdf",        "--from",   "2026-12-01",
                           "--to",     "2026-12-01", "--output", "OUT"}
            << 0 << "%PDF";
        QTest::addRow("unknown format")
            << QStringList{"--export", "xls", "--from", "2026-12-01", "--to", "2026-12-31"} << 2
            << "--export wants csv, json or pdf, not 'xls'.";
        QTest::addRow("a day that is none")
            << QStringList{"--export", "csv", "--from", "2026-12-01", "--to", "2026-12-32"} << 2
            << "--to wants a day as YYYY-MM-DD, not '2026-12-32'.";
        QTest::addRow("the range backwards")
            << QStringList{"--export", "csv", "--from", "2026-12-02", "--to", "2026-12-01"} << 2
            << "--from is after --to.";
        QTest::addRow("running interval from another process")
            << QStringList{"--export", "csv", "--from", "2026-11-20", "--to", "2026-11-20"} << 0
            << "Gamma,Design,Desktop,,,600,600,yes,100.00,16.67,yes";
        QTest::addRow("a project that is none")
            << QStringList{"--export", "csv",        "--from",    "2026-12-01",
                           "--to",     "2026-12-31", "--project", "Nope"}
            << 2 << "there is no project named 'Nope'.";
        QTest::addRow("a project in other case")
            << QStringList{"--export", "json",       "--from",    "2026-12-01",
                           "--to",     "2026-12-31", "--project", "alpha"}
            << 2 << "names match with case: did you mean 'Alpha'?";
        QTest::addRow("pdf to the terminal")
            << QStringList{"--export", "pdf", "--from", "2026-12-01", "--to", "2026-12-01"} << 2
            << "A PDF needs --output FILE.";
    }

    // The real program, with no display: the file is read, never changed.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const QString binary = qEnvironmentVariable("TOLVY_BINARY");
        QVERIFY(!binary.isEmpty());
        const QString out = m_dir.filePath(QStringLiteral("out-%1").arg(QTest::currentDataTag()));
        arguments.replaceInStrings(QRegularExpression("^OUT$"), out);
        const QByteArray before = fileHash(m_path);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(binary, arguments);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), status);
        QByteArray text =
            status == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
        if (arguments.contains(out)) {
            QVERIFY(text.isEmpty());
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = file.readAll();
        }
        QVERIFY2(text.contains(expected.toUtf8()), text.constData());
        QCOMPARE(fileHash(m_path), before);
    }

    void neutralised_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::addRow("formula") << formula << "'" + formula;
        QTest::addRow("plus") << "+1"
                              << "'+1";
        QTest::addRow("minus") << "-1"
                               << "'-1";
        QTest::addRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::addRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::addRow("carriage return") << "\r=1"
                                         << "'\r=1";
        QTest::addRow("inside") << "a=1"
                                << "a=1";
        QTest::addRow("empty") << ""
                               << "";
    }

    void neutralised()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(TimesheetExport::neutralised(cell), written);
    }
};

TOLVY_TEST_MAIN(TestTimesheetExport, QGuiApplication)
#include "tst_timesheetexport.moc"
