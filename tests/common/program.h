#pragma once

#include "desktoptools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// The real program (TOLVY_BINARY) in a profile of its own: data, settings and runtime
// folders in a temporary directory, so a desktop test never meets a real one.
class Program
{
public:
    explicit Program(const QString &home = QString())
        : m_home(home.isEmpty() ? std::make_unique<QTemporaryDir>()
                                : std::make_unique<QTemporaryDir>(home + QStringLiteral("/XXXXXX")))
    {
    }
    ~Program() { stop(); }

    bool valid() const { return m_home->isValid(); }
    QString home() const { return m_home->path(); }
    QString dataDir() const { return m_home->filePath(QStringLiteral("data/BriskoTolvy")); }
    QString database() const { return dataDir() + QStringLiteral("/tolvy.db"); }
    QString screenshotDir() const { return dataDir() + QStringLiteral("/screenshots"); }
    QString thumbnailDir() const { return dataDir() + QStringLiteral("/thumbnails"); }

    // The settings file the program finds at its next start.
    bool writeSettings(const QByteArray &lines) const
    {
        QDir().mkpath(m_home->filePath(QStringLiteral("config/Corvane")));
        QFile conf(m_home->filePath(QStringLiteral("config/Corvane/Brisko-Tolvy.conf")));
        return conf.open(QIODevice::WriteOnly) && conf.write("[General]\n" + lines) > 0;
    }

    // Starts it with arguments; extra holds NAME=value pairs for its environment. Its
    // standard error goes to a file (see errors()) when keepErrors is set, else to the test's.
    QProcess *start(const QStringList &extra = {}, bool keepErrors = false,
                    const QStringList &arguments = {})
    {
        stop();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment(extra));
        m_process->setProcessChannelMode(keepErrors ? QProcess::ForwardedOutputChannel
                                                    : QProcess::ForwardedChannels);
        if (keepErrors)
            m_process->setStandardErrorFile(errorFile(), QIODevice::Append);
        m_process->start(qEnvironmentVariable("TOLVY_BINARY"), arguments);
        if (!m_process->waitForStarted())
            qWarning() << "cannot start" << m_process->program();
        return m_process.get();
    }

    // The profile's environment for a process of the program, with extra NAME=value pairs.
    QProcessEnvironment environment(const QStringList &extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString &pair : extra)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        return env;
    }

    // A further start of the program in the same profile, run to its end: its exit
    // status, standard output and standard error. -1 when it did not end in time.
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };
    Run runAgain(const QStringList &arguments, const QStringList &extra = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(environment(extra));
        process.start(qEnvironmentVariable("TOLVY_BINARY"), arguments);
        Run run;
        if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit)
            run.status = process.exitCode();
        else
            process.kill();
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    QProcess *process() const { return m_process.get(); }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }

    // What the program wrote to its standard error so far, in all its kept runs.
    QString errors() const
    {
        QFile file(errorFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // SIGKILL: no clean-up of any kind, as in a crash or a power cut of the process.
    void stop()
    {
        if (running()) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }

    // Puts window in front, as the user's work that the program captures. The program's
    // own window may take the focus a moment after it shows: tried again until it holds.
    // On failure, why names the window that kept the focus.
    static bool putInFront(quint64 window, QString *why = nullptr)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            runTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                QStringLiteral("--sync"), QString::number(window)});
            if (waitUntil([&] { return rootActiveWindow() == window; }, 1000)) {
                QTest::qWait(200);
                if (rootActiveWindow() == window)
                    return true;
            }
        }
        if (why) {
            const quint64 active = rootActiveWindow();
            *why = QStringLiteral("window %1 (%2) kept the focus")
                       .arg(active)
                       .arg(QString::fromUtf8(
                                runTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("getwindowname"), QString::number(active)}))
                                .trimmed());
        }
        return false;
    }

    // The program's main window (or its message box, which carries the same title).
    static QList<quint64> windows() { return windowsNamed(QStringLiteral("Brisko Tolvy")); }

    // A statement run by the sqlite3 tool on a database file; its output, trimmed.
    static QString sql(const QString &database, const QString &statement)
    {
        return QString::fromUtf8(runTool(QStringLiteral("sqlite3"),
                                         {QStringLiteral("-batch"), database, statement}))
            .trimmed();
    }
    QString sql(const QString &statement) const { return sql(database(), statement); }

    // A whole JPEG starts with the start-of-image marker and ends with the end-of-image
    // marker; a cut-off write does not.
    static bool wholeJpeg(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
            return false;
        const QByteArray start = file.read(2);
        file.seek(file.size() - 2);
        return start == "\xff\xd8" && file.read(2) == "\xff\xd9";
    }

    // Files of the rows whose files are missing, empty or cut off.
    QStringList brokenRows(const QString &database) const
    {
        QStringList broken;
        const QString rows = sql(database, QStringLiteral("SELECT filename || char(10) || "
                                                          "thumbnail_filename FROM screenshots"));
        for (const QString &path : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!wholeJpeg(path))
                broken << path;
        }
        return broken;
    }
    QStringList brokenRows() const { return brokenRows(database()); }

private:
    QString errorFile() const { return m_home->filePath(QStringLiteral("stderr.log")); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_process;
};

// The user's own window, kept in front so that captures are taken (the program skips its
// own window). A window manager on a busy machine can refuse to raise it; a new window
// gets the focus when it maps, so it is opened again once.
class WorkWindow
{
public:
    explicit WorkWindow(const QString &title) : m_title(title) {}
    ~WorkWindow() { close(); }

    bool open()
    {
        close();
        m_process.start(QStringLiteral("xmessage"), {"-title", m_title, "Work going on"});
        QList<quint64> found;
        if (!m_process.waitForStarted() ||
            !waitUntil([&] { return !(found = windowsNamed(m_title)).isEmpty(); })) {
            return false;
        }
        m_window = found.first();
        return true;
    }

    bool inFront(QString *why)
    {
        if (Program::putInFront(m_window, why))
            return true;
        *why += QStringLiteral("; the work window %1 (%2), the program's windows %3")
                    .arg(m_window)
                    .arg(m_process.state() == QProcess::Running ? "running" : "gone")
                    .arg(Program::windows().size());
        qWarning("%s: opening it again", qPrintable(*why));
        return open() && Program::putInFront(m_window, why);
    }

    quint64 window() const { return m_window; }

    void close()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QString m_title;
    QProcess m_process;
    quint64 m_window = 0;
};
