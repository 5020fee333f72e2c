#pragma once

#include "app/instancerequest.h"
#include "reports/evidencebundle.h"
#include "reports/timesheetexport.h"

#include <QString>
#include <QStringList>

// What one start of the program was asked on its command line. Parsed before the
// application object exists, so that --help, --version and a mistake need no display.
struct CommandLine
{
    enum Outcome
    {
        Run,          // start, or hand the requests to the running instance
        Help,         // print text on standard output, exit 0
        Version,      // likewise
        Error,        // print text on standard error, exit 2
        Export,       // write a timesheet without a window, exit with its status
        ExportBundle, // likewise a signed bundle
        Verify,       // check a bundle without a window, exit with its status
    };

    Outcome outcome = Run;
    QString text;
    bool hidden = false;          // start in the tray when there is one
    InstanceRequests requests;    // in a fixed order: show, resume, pause, capture
    bool explicitRequest = false; // false: none given; a second start just shows, unless hidden
    TimesheetExport::Request exportRequest;
    EvidenceBundle::Request bundleRequest; // its sheet is exportRequest
    QString verifyPath;

    // arguments as in QCoreApplication::arguments(), the program's name first.
    static CommandLine parse(const QStringList &arguments);
};
