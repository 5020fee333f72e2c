#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// Runs a desktop tool (xdotool, xprop, import) to its end; returns its standard output.
inline QByteArray runTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        qWarning() << program << args << "did not finish";
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// The window the window manager says is active, or 0.
inline quint64 rootActiveWindow()
{
    const QByteArray out = runTool(QStringLiteral("xprop"),
                                   {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const int hash = out.lastIndexOf('#');
    if (hash < 0)
        return 0;
    return out.mid(hash + 1).trimmed().split(',').value(0).toULongLong(nullptr, 16);
}

// Visible windows whose title is exactly title.
inline QList<quint64> windowsNamed(const QString &title)
{
    QList<quint64> ids;
    const QByteArray out = runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    for (const QByteArray &line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            ids << line.trimmed().toULongLong();
    }
    return ids;
}

// Waits until check() holds, up to timeoutMs.
template <typename Check> bool waitUntil(Check check, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!check()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}
