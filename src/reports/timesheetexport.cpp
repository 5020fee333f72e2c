#include "reports/timesheetexport.h"

#include "core/displaytext.h"
#include "core/money.h"
#include "reports/timesheet.h"
#include "storage/projectstore.h"
#include "storage/savefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>

#include <cstdio>

namespace TimesheetExport {

namespace {

QString isoTime(qint64 secs, const QTimeZone &zone)
{
    return QDateTime::fromSecsSinceEpoch(secs, zone).toString(Qt::ISODate);
}

QString rateText(const std::optional<double> &rate)
{
    return rate ? QString::number(*rate, 'f', 2) : QString();
}

QString amountText(const TimesheetEntry &entry)
{
    return entry.row.rate ? Money::text(entry.cents) : QString();
}

// A JSON number with two decimals at most, from whole cents: 19.91 stays 19.91.
QJsonValue amountValue(bool hasAmount, qint64 cents)
{
    return hasAmount ? QJsonValue(Money::text(cents).toDouble()) : QJsonValue();
}

QString csvCell(const QString &value)
{
    QString cell = neutralised(value);
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r')) ||
        cell.startsWith(QLatin1Char('\''))) {
        cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

// Whether a project of exactly that name is there; if not, why, naming one that differs
// only in case.
bool knownProject(QSqlDatabase db, const QString &name, QString *why, QString *error)
{
    QString failed;
    const QList<Storage::Project> projects =
        Storage::ProjectStore::projects(Storage::ProjectStore::Order::ById, &failed, db);
    if (!failed.isEmpty()) {
        *error = failed;
        return true;
    }
    QString near;
    for (const Storage::Project &project : projects) {
        const QString &each = project.name;
        if (each == name)
            return true;
        if (near.isEmpty() && each.compare(name, Qt::CaseInsensitive) == 0)
            near = each;
    }
    *why = near.isEmpty()
               ? QStringLiteral("there is no project named '%1'.").arg(name)
               : QStringLiteral("there is no project named '%1'; names match with case: did you "
                                "mean '%2'?")
                     .arg(name, near);
    return false;
}

} // namespace

bool formatFromName(const QString &name, Format *format)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("csv"))
        *format = Csv;
    else if (lower == QLatin1String("json"))
        *format = Json;
    else if (lower == QLatin1String("pdf"))
        *format = Pdf;
    else
        return false;
    return true;
}

QString neutralised(const QString &cell)
{
    // OWASP's advice for CSV injection: a leading quote makes the cell text.
    static const QString leading = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && leading.contains(cell.at(0)))
        return QLatin1Char('\'') + cell;
    return cell;
}

QByteArray toCsv(const Timesheet &sheet)
{
    QString out = QLatin1String(CsvHeader) + QLatin1String("\r\n");
    for (const TimesheetEntry &entry : sheet.entries()) {
        const TimesheetRow &row = entry.row;
        const QStringList cells{entry.date.toString(Qt::ISODate),
                                isoTime(row.begin, sheet.zone()),
                                isoTime(row.end, sheet.zone()),
                                row.project,
                                row.task,
                                row.type,
                                row.title,
                                row.description,
                                QString::number(entry.seconds),
                                QString::number(entry.billedSeconds),
                                yesNo(entry.billable),
                                rateText(row.rate),
                                amountText(entry),
                                yesNo(row.running),
                                QString::number(entry.screenshots.size()),
                                Timesheet::sourceName(entry.source)};
        QStringList line;
        for (const QString &cell : cells)
            line << csvCell(cell);
        out += line.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

QString evidenceFile(const Storage::Screenshot &shot, bool thumbnails)
{
    if (!thumbnails && !shot.filename.isEmpty() && QFileInfo::exists(shot.filename))
        return shot.filename;
    if (!shot.thumbnailFilename.isEmpty() && QFileInfo::exists(shot.thumbnailFilename))
        return shot.thumbnailFilename;
    return QString();
}

QString sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray toJson(const Timesheet &sheet, const EvidenceFiles &files)
{
    QJsonArray intervals;
    for (const TimesheetEntry &entry : sheet.entries()) {
        const TimesheetRow &row = entry.row;
        QJsonArray screenshots;
        for (const Storage::Screenshot &shot : entry.screenshots) {
            const QString path = evidenceFile(shot, files.thumbnails);
            const QString named =
                path.isEmpty() || files.folder.isEmpty()
                    ? path
                    : files.folder + QLatin1Char('/') + QFileInfo(path).fileName();
            screenshots.append(QJsonObject{
                {"sid", shot.sid},
                {"time", isoTime(shot.dateCreated, sheet.zone())},
                {"file", named.isEmpty() ? QJsonValue() : QJsonValue(named)},
                {"sha256", path.isEmpty() ? QJsonValue() : QJsonValue(sha256Of(path))}});
        }
        QJsonObject object{{"date", entry.date.toString(Qt::ISODate)},
                           {"begin", isoTime(row.begin, sheet.zone())},
                           {"end", isoTime(row.end, sheet.zone())},
                           {"project", row.project},
                           {"task", row.task},
                           {"type", row.type},
                           {"title", row.title},
                           {"description", row.description},
                           {"seconds", entry.seconds},
                           {"billed_seconds", entry.billedSeconds},
                           {"billable", entry.billable},
                           {"rate", row.rate ? QJsonValue(*row.rate) : QJsonValue()},
                           {"amount", amountValue(row.rate.has_value(), entry.cents)},
                           {"running", row.running},
                           {"source", Timesheet::sourceName(entry.source)},
                           {"invoiced", entry.locked},
                           {"screenshots", screenshots}};
        intervals.append(object);
    }
    auto totalsOf = [](const TimesheetTotals &totals) {
        return QJsonObject{{"seconds", totals.seconds},
                           {"billable_seconds", totals.billableSeconds},
                           {"billed_seconds", totals.billedSeconds},
                           {"amount", amountValue(totals.hasAmount, totals.cents)}};
    };
    QJsonArray projects;
    for (const TimesheetGroup &project : sheet.groups(Timesheet::ByProjectTask)) {
        QJsonArray tasks;
        for (const TimesheetGroup &task : project.children) {
            QJsonObject object = totalsOf(task.totals);
            object.insert(QStringLiteral("task"), task.label);
            tasks.append(object);
        }
        QJsonObject object = totalsOf(project.totals);
        object.insert(QStringLiteral("project"), project.label);
        object.insert(QStringLiteral("tasks"), tasks);
        projects.append(object);
    }
    QJsonObject totals = totalsOf(sheet.totals());
    totals.insert(QStringLiteral("projects"), projects);
    const QJsonObject root{
        {"from", sheet.range().from.toTimeZone(sheet.zone()).toString(Qt::ISODate)},
        {"to", sheet.range().to.toTimeZone(sheet.zone()).toString(Qt::ISODate)},
        {"rounding", sheet.rounding().text()},
        {"intervals", intervals},
        {"totals", totals}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool write(const Timesheet &sheet, Format format, const QString &path, QString *error,
           const PdfOptions &pdf)
{
    if (format == Pdf)
        return writePdf(sheet, path, error, pdf);
    *error = Storage::saveFile(path, format == Csv ? toCsv(sheet) : toJson(sheet));
    return error->isEmpty();
}

int run(const Request &request, const QString &databasePath)
{
    auto fail = [](const QString &why) {
        std::fputs(QStringLiteral("brisko-tolvy: %1\n").arg(why).toLocal8Bit().constData(), stderr);
        return 1;
    };
    if (!QFileInfo::exists(databasePath))
        return fail(QStringLiteral("there is no record yet: %1 does not exist.").arg(databasePath));
    int status = 0;
    {
        // Beside a running program: reading only, the file stays as it is.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        db.setDatabaseName(databasePath);
        if (!db.open()) {
            status = fail(db.lastError().text());
        } else {
            QString error;
            TimesheetFilter filter;
            filter.project = request.project;
            const Timesheet sheet =
                Timesheet::load(ReportRange::days(request.first, request.last), filter, &error, db);
            QString unknown;
            if (error.isEmpty() && !request.project.isEmpty() &&
                !knownProject(db, request.project, &unknown, &error)) {
                // A misspelt name would make an empty invoice that looks like a real one.
                std::fputs(
                    QStringLiteral("brisko-tolvy: %1\n").arg(unknown).toLocal8Bit().constData(),
                    stderr);
                status = 2;
            } else if (!error.isEmpty()) {
                status = fail(error);
            } else if (request.output.isEmpty()) {
                const QByteArray bytes = request.format == Csv ? toCsv(sheet) : toJson(sheet);
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
                std::fflush(stdout);
            } else if (!write(sheet, request.format, request.output, &error, request.pdf)) {
                status = fail(error);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("export"));
    return status;
}

} // namespace TimesheetExport
