#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class Timesheet;

namespace Storage {
struct Screenshot;
}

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
    "date,begin,end,project,task,type,title,description,seconds,billed_seconds,billable,rate,"
    "amount,running,screenshots,source";

// Which file of a screenshot an export names, and where.
struct EvidenceFiles
{
    bool thumbnails = false; // the thumbnails; otherwise the full images, or the thumbnail of
                             // one whose full image is gone
    QString folder;          // the folder named in the export; empty: where each file is stored
};
// The stored file an export names for shot: an absolute path, empty when it has none left.
QString evidenceFile(const Storage::Screenshot &shot, bool thumbnails);
// The file's SHA-256 in lower-case hex; empty when it cannot be read.
QString sha256Of(const QString &path);

struct PdfOptions
{
    bool screenshots = true; // a strip of thumbnails under each task's lines
    QString publicKeyPem;    // the key that signs the bundle, stated on the summary page
    QString fingerprint;
};

// RFC 4180 with a header line, one line per interval, oldest first.
QByteArray toCsv(const Timesheet &sheet);
QByteArray toJson(const Timesheet &sheet, const EvidenceFiles &files = {});
// Needs a QGuiApplication. False with error set when the file cannot be written.
bool writePdf(const Timesheet &sheet, const QString &path, QString *error,
              const PdfOptions &options = {});
bool write(const Timesheet &sheet, Format format, const QString &path, QString *error,
           const PdfOptions &pdf = {});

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
    PdfOptions pdf;
};

// Reads the database at path read-only, as it is, and writes the file. The exit status:
// 0; 1 with the reason on standard error; 2 when no project has the name asked for.
int run(const Request &request, const QString &databasePath);

} // namespace TimesheetExport
