#include "app/appcontext.h"
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "core/displaytext.h"
#include "reports/evidencebundle.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr char applicationId[] = "example.corvane.BriskoTolvy";
constexpr int trayWaitTicks = 40; // of 250 ms
} // namespace

int main(int argc, char **argv)
{
    // Read before the application object exists: --help, --version and a mistake on the
    // command line are answered without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = CommandLine::parse(arguments);
    switch (command.outcome) {
    case CommandLine::Help:
    case CommandLine::Version:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Error:
        std::fputs(command.text.toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Export: {
        // Without a window: no display is needed, and none is opened.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return TimesheetExport::run(command.exportRequest,
                                    Storage::dataDirPath() +
                                        QLatin1String(Storage::DatabaseFileName));
    }
    case CommandLine::ExportBundle: {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return EvidenceBundle::run(command.bundleRequest,
                                   Storage::dataDirPath() +
                                       QLatin1String(Storage::DatabaseFileName));
    }
    case CommandLine::Verify: {
        QCoreApplication app(argc, argv);
        return EvidenceBundle::runVerify(command.verifyPath);
    }
    case CommandLine::Run:
        break;
    }

    // Desktops, the tray and portals find the program's desktop file and icon by this id.
    QGuiApplication::setDesktopFileName(QLatin1String(applicationId));
    QApplication app(argc, argv);
    DisplayText::installEnglishPlurals();
    QCoreApplication::setApplicationVersion(QLatin1String(TOLVY_VERSION));
    // The program lives on in the tray: a dialog closed while the window is hidden must not
    // end it. Every way out goes through MainWindow::quit().
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance guard(Storage::dataDirPath());
    switch (guard.acquire(command.requests)) {
    case SingleInstance::Running:
        break;
    case SingleInstance::HandedOver: {
        const bool wantsReply =
            std::any_of(command.requests.begin(), command.requests.end(),
                        [](const InstanceRequest &r) { return r.wantsReply(); });
        if (!wantsReply)
            return 0;
        // Said here, as in a script the running program's balloon may go unseen.
        const std::optional<InstanceReply> reply = guard.reply();
        if (reply && reply->done) {
            std::fputs((reply->text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
            return 0;
        }
        const QString why = reply ? reply->text
                                  : QStringLiteral("The running program did not say whether a "
                                                   "screenshot was taken.");
        std::fputs(QStringLiteral("brisko-tolvy: %1\n").arg(why).toLocal8Bit().constData(), stderr);
        return 1;
    }
    case SingleInstance::Unreachable:
        std::fputs(QStringLiteral("brisko-tolvy: the program is running already, but this "
                                  "start cannot reach it: %1.\n")
                       .arg(guard.problem())
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }

    // Earlier versions left the settings and the data open to other users. The files are
    // gone through once, the folders at every start.
    Prefs::keepStorePrivate();
    const bool filesClosed = Prefs::store().value(QLatin1String(Prefs::DataFilesClosed)).toBool();
    if (Storage::closeToOthers(Storage::dataDirPath(), !filesClosed) && !filesClosed)
        Prefs::store().setValue(QLatin1String(Prefs::DataFilesClosed), true);

    int status = 0;
    {
        AppContext context;
        MainWindow window(context);
        if (!window.startedUp())
            return 1;
        // The switch as asked for, before the record and its first capture begin: a start
        // with --pause takes no screenshot.
        const auto switchesCapture = [](const InstanceRequest &request) {
            return request.kind == InstanceRequest::Pause ||
                   request.kind == InstanceRequest::Resume;
        };
        if (command.explicitRequest) {
            for (const InstanceRequest &request : command.requests) {
                if (switchesCapture(request))
                    window.carryOutRequest(request);
            }
        }
        context.start();
        QObject::connect(&guard, &SingleInstance::requested, &window, &MainWindow::carryOutRequest);
        // The folders are tidied and the update checked once the window is on the screen;
        // started in the tray, or with a window the window manager never puts on the
        // screen, once the program runs.
        QTimer::singleShot(command.hidden ? 0 : 10000, &window, &MainWindow::startBackgroundWork);
        if (!command.hidden) {
            window.show();
        } else if (!window.trayUsable()) {
            // At login the panel that holds the tray may come up after the program: wait
            // for it a while before the window shows instead.
            auto *trayWait = new QTimer(&window);
            QObject::connect(trayWait, &QTimer::timeout, &window,
                             [&window, trayWait, ticks = 0]() mutable {
                                 const bool found = window.trayUsable();
                                 if (!found && ++ticks < trayWaitTicks)
                                     return;
                                 if (!found)
                                     window.show();
                                 trayWait->deleteLater();
                             });
            trayWait->start(250);
        }
        if (command.explicitRequest) {
            for (const InstanceRequest &request : command.requests) {
                if (!switchesCapture(request))
                    window.carryOutRequest(request);
            }
        }
        status = app.exec();
    }
    return status;
}
