// The real program capturing every second for a long time, on a virtual desktop: prints
// its resident memory and open file descriptors as it goes, and fails when the memory
// grows by more than 5 MB after the warm-up or the descriptors do not stay flat.
//
// TOLVY_LONG_RUN_CAPTURES sets the number of captures (300 by default; 2000 is the long
// form, 33 minutes). The warm-up is the first 60 captures, whatever the count.

#include "desktoptools.h"
#include "program.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

constexpr int WarmUp = 60; // captures
constexpr qint64 MaxGrowthKb = 5 * 1024;
constexpr int Window = 15; // samples a level is the median of

int captureCount()
{
    return qEnvironmentVariableIsSet("TOLVY_LONG_RUN_CAPTURES")
               ? qEnvironmentVariableIntValue("TOLVY_LONG_RUN_CAPTURES")
               : 300;
}

qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int openFiles(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::System).size());
}

template <typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? T() : values[values.size() / 2];
}

} // namespace

class LongRun : public QObject
{
    Q_OBJECT

    Program m_app;
    WorkWindow m_work{QStringLiteral("A long day of work")};

private Q_SLOTS:
    void capturesWithoutGrowing()
    {
        const int captures = captureCount();
        QVERIFY2(captures > WarmUp + 2 * Window, "too few captures to measure");
        QVERIFY(QFile::exists(qEnvironmentVariable("TOLVY_BINARY")));
        QVERIFY(m_app.valid());
        QVERIFY(m_app.writeSettings("screenshot_seconds_total=1\ninactive_seconds_total=86400\n"));

        QVERIFY(m_work.open());

        m_app.start();
        QVERIFY(waitUntil([] { return Program::windows().size() == 1; }));
        QString why;
        QVERIFY2(m_work.inFront(&why), qPrintable(why));

        // One sample per stored capture.
        QList<qint64> memory;
        QList<int> files;
        int rows = 0;
        while (rows < captures) {
            QVERIFY2(m_app.running(), "the program ended");
            const auto stored = [&] {
                return m_app.sql("SELECT Count(*) FROM screenshots").toInt() > rows;
            };
            if (!waitUntil(stored, 10000)) {
                // A busy machine, or the desktop moved the focus to the program, which does
                // not capture itself: neither is what is measured here.
                const quint64 front = rootActiveWindow();
                QString why;
                if (front != m_work.window())
                    QVERIFY2(m_work.inFront(&why), qPrintable(why));
                QVERIFY2(waitUntil(stored, 30000),
                         qPrintable(QStringLiteral("no capture after %1; in front was %2, the "
                                                   "work window is %3")
                                        .arg(rows)
                                        .arg(front)
                                        .arg(m_work.window())));
            }
            rows = m_app.sql(QStringLiteral("SELECT Count(*) FROM screenshots")).toInt();
            memory << residentKb(m_app.pid());
            files << openFiles(m_app.pid());
            if (rows % 100 == 0 || rows == WarmUp)
                qInfo("%5d captures: %6lld kB resident, %d open files", rows, memory.last(),
                      files.last());
        }
        m_app.stop();
        m_work.close();

        // Levels: the median of the samples just after the warm-up and of the last ones.
        const int from = int(std::min<qsizetype>(WarmUp, memory.size() - 2 * Window));
        const qint64 warm = median(memory.mid(from, Window));
        const qint64 end = median(memory.mid(memory.size() - Window));
        const int filesWarm = median(files.mid(from, Window));
        const int filesEnd = median(files.mid(files.size() - Window));
        const auto [least, most] = std::minmax_element(files.begin() + from, files.end());
        qInfo("%d captures; after the warm-up of %d: %lld kB resident, at the end %lld kB, "
              "growth %lld kB (at most %lld); open files %d after the warm-up, %d at the end, "
              "%d to %d in between",
              rows, WarmUp, warm, end, end - warm, MaxGrowthKb, filesWarm, filesEnd, *least, *most);
        QVERIFY2(end - warm <= MaxGrowthKb, "resident memory grew");
        QCOMPARE(filesEnd, filesWarm);
    }
};

int main(int argc, char **argv)
{
    // QtTest ends a test function after five minutes; this one takes a second a capture.
    qputenv("QTEST_FUNCTION_TIMEOUT",
            QByteArray::number((qint64(captureCount()) * 3 + 300) * 1000));
    useTestProfile();
    QCoreApplication app(argc, argv);
    LongRun test;
    return QTest::qExec(&test, argc, argv);
}
#include "longrun.moc"
