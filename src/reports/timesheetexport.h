#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

class Timesheet;

// A timesheet as a file to send: CSV, JSON, or a PDF page per project.
namespace TimesheetExport {

enum Format
{
    Csv,
    Json,
    Pdf,
};

// "csv", "json" or "pdf"; false when it is none of them.
bool formatFromName(const QString &name, Format *format);

// The CSV columns, in their order.
inline constexpr char CsvHeader[] =
    "date,begin,end,project,task,type,title,description,seconds,billable,rate,amount,running";

// RFC 4180 with a header line, one line per interval, oldest first.
QByteArray toCsv(const Timesheet &sheet);
QByteArray toJson(const Timesheet &sheet);
// Needs a QGuiApplication. False with error set when the file cannot be written.
bool writePdf(const Timesheet &sheet, const QString &path, QString *error);
bool write(const Timesheet &sheet, Format format, const QString &path, QString *error);

// A cell a spreadsheet shows as text even when it begins like a formula.
QString neutralised(const QString &cell);

// An export asked for on the command line: days first..last, both whole.
struct Request
{
    Format format = Csv;
    QDate first;
    QDate last;
    QString project; // empty: all
    QString output;  // empty: standard output (not for PDF)
};

// Reads the database at path read-only, as it is, and writes the file. The exit status:
// 0; 1 with the reason on standard error; 2 when no project has the name asked for.
int run(const Request &request, const QString &databasePath);

// Reads the sheet as run() does and hands it to write instead, which says why it failed.
using SheetWriter = std::function<bool(const Timesheet &sheet, QString *error)>;
int run(const Request &request, const QString &databasePath, const SheetWriter &write);

} // namespace TimesheetExport
