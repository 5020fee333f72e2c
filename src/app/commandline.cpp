#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Keeps an honest record of how you spend your time at the computer."));
    // Qt's own options are single-dash words ("-platform xcb", and "-session ID" when a
    // session manager starts the program again): taken whole, never as letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("CommandLine", "Show this help and exit."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Show the version and exit."));
    const QCommandLineOption hidden(
        QStringLiteral("hidden"),
        QCoreApplication::translate("CommandLine",
                                    "Start in the system tray without showing the window."));
    const QCommandLineOption show(
        QStringLiteral("show"),
        QCoreApplication::translate("CommandLine", "Show the window of the running program."));
    const QCommandLineOption capture(
        QStringLiteral("capture-now"),
        QCoreApplication::translate("CommandLine", "Take a screenshot now."));
    const QCommandLineOption pause(
        QStringLiteral("pause"),
        QCoreApplication::translate("CommandLine", "Take no screenshots for <minutes> (1 to %1).")
            .arg(InstanceRequest::MaxPauseMinutes),
        QStringLiteral("minutes"));
    const QCommandLineOption resume(
        QStringLiteral("resume"),
        QCoreApplication::translate("CommandLine", "Take screenshots again after a pause."));
    const QCommandLineOption exportFormat(
        QStringLiteral("export"),
        QCoreApplication::translate("CommandLine",
                                    "Write the timesheet as <format> (csv, json, pdf or bundle, "
                                    "a signed zip) and exit."),
        QStringLiteral("format"));
    const QCommandLineOption from(
        QStringLiteral("from"),
        QCoreApplication::translate("CommandLine", "First day of the export (YYYY-MM-DD)."),
        QStringLiteral("date"));
    const QCommandLineOption to(
        QStringLiteral("to"),
        QCoreApplication::translate("CommandLine", "Last day of the export (YYYY-MM-DD)."),
        QStringLiteral("date"));
    const QCommandLineOption project(
        QStringLiteral("project"),
        QCoreApplication::translate("CommandLine", "Export only the project <name>."),
        QStringLiteral("name"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QCoreApplication::translate("CommandLine",
                                    "Write the export to <file> instead of standard output."),
        QStringLiteral("file"));
    const QCommandLineOption noScreenshots(
        QStringLiteral("no-screenshots"),
        QCoreApplication::translate("CommandLine", "A PDF without its strips of thumbnails."));
    const QCommandLineOption fullImages(
        QStringLiteral("full-images"),
        QCoreApplication::translate("CommandLine",
                                    "A bundle holds the full images instead of thumbnails."));
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        QCoreApplication::translate("CommandLine",
                                    "Check that the bundle <file> is whole and signed, and exit."),
        QStringLiteral("file"));
    parser.addOptions({help, version, hidden, show, capture, pause, resume, exportFormat, from, to,
                       project, output, noScreenshots, fullImages, verify});
    // QApplication takes these itself; the parser only has to let them through.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
                             "style", "stylesheet", "name", "title"}) {
        QCommandLineOption qtOption(QLatin1String(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption qtOption{QLatin1String(name)};
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }

    CommandLine result;
    auto fail = [&](const QString &why) {
        result.outcome = Error;
        result.text = QCoreApplication::translate("CommandLine", "%1: %2\nTry '%1 --help'.\n")
                          .arg(QStringLiteral("brisko-tolvy"), why);
        return result;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                        .arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(help)) {
        result.outcome = Help;
        // Without an application object the parser does not know the program's name.
        result.text = parser.helpText().replace(QLatin1String("<executable_name>"),
                                                QLatin1String("brisko-tolvy"));
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = Version;
        result.text = QStringLiteral("brisko-tolvy %1\n").arg(QLatin1String(TOLVY_VERSION));
        return result;
    }
    if (parser.isSet(pause) && parser.isSet(resume)) {
        return fail(QCoreApplication::translate("CommandLine",
                                                "--pause and --resume cannot be given together."));
    }

    if (parser.isSet(verify)) {
        if (parser.isSet(exportFormat)) {
            return fail(QCoreApplication::translate(
                "CommandLine", "--verify and --export cannot be given together."));
        }
        for (const QCommandLineOption *option :
             {&from, &to, &project, &output, &noScreenshots, &fullImages}) {
            if (parser.isSet(*option)) {
                return fail(QCoreApplication::translate("CommandLine", "--%1 belongs to --export.")
                                .arg(option->names().constFirst()));
            }
        }
        result.outcome = Verify;
        result.verifyPath = parser.value(verify);
        return result;
    }
    const bool bundle =
        parser.value(exportFormat).compare(QLatin1String("bundle"), Qt::CaseInsensitive) == 0;
    if (!bundle && parser.isSet(fullImages)) {
        return fail(QCoreApplication::translate("CommandLine",
                                                "--full-images belongs to --export bundle."));
    }
    if (parser.isSet(noScreenshots) && !bundle &&
        parser.value(exportFormat).compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        return fail(QCoreApplication::translate(
            "CommandLine", "--no-screenshots belongs to --export pdf or --export bundle."));
    }
    if (parser.isSet(exportFormat)) {
        TimesheetExport::Request &request = result.exportRequest;
        if (!bundle &&
            !TimesheetExport::formatFromName(parser.value(exportFormat), &request.format)) {
            return fail(QCoreApplication::translate(
                            "CommandLine", "--export wants csv, json, pdf or bundle, not '%1'.")
                            .arg(parser.value(exportFormat)));
        }
        for (const auto &[option, day] : {std::pair(&from, &request.first), {&to, &request.last}}) {
            *day = QDate::fromString(parser.value(*option), Qt::ISODate);
            if (!day->isValid()) {
                return fail(QCoreApplication::translate("CommandLine",
                                                        "--%1 wants a day as YYYY-MM-DD, not '%2'.")
                                .arg(option->names().constFirst(), parser.value(*option)));
            }
        }
        if (request.first > request.last)
            return fail(QCoreApplication::translate("CommandLine", "--from is after --to."));
        request.project = parser.value(project);
        request.output = parser.value(output);
        request.pdf.screenshots = !parser.isSet(noScreenshots);
        if (bundle) {
            if (request.output.isEmpty()) {
                return fail(
                    QCoreApplication::translate("CommandLine", "A bundle needs --output FILE."));
            }
            result.bundleRequest.sheet = request;
            result.bundleRequest.fullImages = parser.isSet(fullImages);
            result.outcome = ExportBundle;
            return result;
        }
        if (request.format == TimesheetExport::Pdf && request.output.isEmpty())
            return fail(QCoreApplication::translate("CommandLine", "A PDF needs --output FILE."));
        result.outcome = Export;
        return result;
    }
    for (const QCommandLineOption *option : {&from, &to, &project, &output}) {
        if (parser.isSet(*option)) {
            return fail(QCoreApplication::translate("CommandLine", "--%1 belongs to --export.")
                            .arg(option->names().constFirst()));
        }
    }

    result.hidden = parser.isSet(hidden);
    if (parser.isSet(show))
        result.requests << InstanceRequest{InstanceRequest::Show, 0};
    if (parser.isSet(resume))
        result.requests << InstanceRequest{InstanceRequest::Resume, 0};
    if (parser.isSet(pause)) {
        bool ok = false;
        const QString value = parser.value(pause);
        const int minutes = value.toInt(&ok);
        if (!ok || minutes < 1 || minutes > InstanceRequest::MaxPauseMinutes) {
            return fail(QCoreApplication::translate(
                            "CommandLine", "--pause wants whole minutes from 1 to %1, not '%2'.")
                            .arg(InstanceRequest::MaxPauseMinutes)
                            .arg(value));
        }
        result.requests << InstanceRequest{InstanceRequest::Pause, minutes};
    }
    if (parser.isSet(capture))
        result.requests << InstanceRequest{InstanceRequest::CaptureNow, 0};
    result.explicitRequest = !result.requests.isEmpty();
    // A plain second start brings the window up; one at login (--hidden) leaves it be.
    if (!result.explicitRequest && !result.hidden)
        result.requests << InstanceRequest{InstanceRequest::Show, 0};
    return result;
}
