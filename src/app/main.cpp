#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "storage/datadirs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program lives on in the tray: a dialog closed while the window is hidden must not
    // end it. Every way out goes through MainWindow::quit().
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance guard(Storage::dataDirPath());
    if (!guard.acquire())
        return 0; // the running instance shows itself

    int status = 0;
    {
        MainWindow window;
        if (!window.startedUp())
            return 1;
        QObject::connect(&guard, &SingleInstance::activationRequested, &window,
                         &MainWindow::bringToFront);
        window.show();
        status = app.exec();
    }
    return status;
}
