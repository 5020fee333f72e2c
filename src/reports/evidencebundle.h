#pragma once

#include "reports/timesheetexport.h"

#include <QDateTime>
#include <QList>
#include <QString>

class SigningKey;
class Timesheet;

// A timesheet a client can check without trusting the sender's mail: one zip with the
// PDF, the CSV and the JSON, the screenshots of the billed intervals, a manifest of every
// file's size and SHA-256, a SHA256SUMS file as sha256sum reads it, and both signed with
// the installation's Ed25519 key, whose public half (key.pem) travels along.
namespace EvidenceBundle {

inline constexpr char PdfName[] = "timesheet.pdf";
inline constexpr char CsvName[] = "timesheet.csv";
inline constexpr char JsonName[] = "timesheet.json";
inline constexpr char ScreenshotFolder[] = "screenshots/";
inline constexpr char KeyName[] = "key.pem";
inline constexpr char ManifestName[] = "manifest.json";
inline constexpr char ManifestSignatureName[] = "manifest.json.sig";
inline constexpr char SumsName[] = "SHA256SUMS";
inline constexpr char SumsSignatureName[] = "SHA256SUMS.sig";

struct Options
{
    bool pdfScreenshots = true; // the PDF's strips of thumbnails
    bool fullImages = false;    // the full images in the zip instead of the thumbnails
    QString project;            // the filter the sheet was read with, as the manifest names it
    QDateTime exported;         // when; invalid: now
};

// A screenshot file as the bundle holds it.
struct Picture
{
    qint64 sid = 0;
    QString file; // on the disk
    QString name; // in the zip: ScreenshotFolder + a name of its own
};

// The screenshots of the sheet's billed entries, each once, oldest first: the thumbnail,
// or with fullImages the full image, or the thumbnail of one whose full image is gone;
// none when the files are gone.
QList<Picture> pictures(const Timesheet &sheet, bool fullImages);

// Writes the bundle to path. False with error set when it cannot be made; then path is as
// it was before. The zip is checked as verify() checks it before it takes the name.
bool write(const Timesheet &sheet, const SigningKey &key, const QString &path,
           const Options &options, QString *error);

struct FileCheck
{
    enum State
    {
        Ok,
        Changed,
        Missing,
        NotListed,
    };
    QString name;
    State state = Ok;
    QString why; // for all but Ok
};

struct Verification
{
    QString problem; // why the file is no bundle or cannot be read; empty when it was read
    QList<FileCheck> files;
    QString fingerprint; // of the bundle's key.pem; empty when it holds no key
    bool ok() const;
};

// Checks every file against SHA256SUMS and the manifest, both signatures against the
// bundle's key.pem, and that the zip holds what they list, no more and no less.
Verification verify(const QString &path);

// "OK", "CHANGED", "MISSING" or "NOT LISTED".
QString stateName(FileCheck::State state);

// Verifies and prints one line per file and the key's fingerprint; the exit status is 0
// only when every check holds, else 1.
int runVerify(const QString &path);

// A bundle asked for on the command line.
struct Request
{
    TimesheetExport::Request sheet; // its format is not used; its pdf options are
    bool fullImages = false;
};

// Reads the database at path as the other exports do and writes the bundle, signed with
// the key beside the database (made there on first use). The exit status as theirs.
int run(const Request &request, const QString &databasePath);

} // namespace EvidenceBundle
