// Benchmarks of Brisko Tolvy that run inside one process on a real X desktop, plus a
// start-up timer for the real binary. scripts/bench starts the desktops and calls:
//
//   tolvy-bench capture   whole captures against scrot, GUI-thread stalls, bytes, memory
//   tolvy-bench gallery BINARY ROUNDS BARE   strip loads at 10,000 and 250,000 rows; the
//                         binary's start against a bare Qt program's (BARE), also with a
//                         collection 1 GB past its budget
//   tolvy-bench waitwindow PID   waits until the process PID shows a window (for scripts)
//
// Each figure is printed as one "name value" line; detail lines start with "#".

#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "capture/capture.h"
#include "capture/captureservice.h"
#include "capture/jpegencoder.h"
#include "capture/pipeline.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "ui/gallery/gallerycontroller.h"

#include "imagequality.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QListWidget>
#include <QMetaEnum>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h> // link(): the over-budget collection's files are hard links

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

void figure(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

void detail(const QString &text)
{
    std::printf("# %s\n", qPrintable(text));
    std::fflush(stdout);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const size_t rank = size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

double rssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The event loop for ms milliseconds. Not QTest::qWait: it sleeps between its rounds of
// events, which would read as stalls of the GUI thread.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A private profile for the program, as the tests have: set before QApplication exists.
QTemporaryDir &profile()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-profile-XXXXXX"));
    return dir;
}

void useProfile(const QString &dataHome)
{
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    qputenv("XDG_CONFIG_HOME", profile().filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", profile().path().toUtf8());
}

// A corner of the screen that changes before each capture, as a clock or a cursor does
// while the user works: without it every capture of the still bench desktop would repeat
// the first one's files, and the figures would measure no encoding.
class Ticker : public QWidget
{
public:
    Ticker() : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        setGeometry(0, 0, 160, 40);
        show();
    }
    void tick()
    {
        ++m_count;
        repaint();
        QGuiApplication::sync();
        spin(30); // the server has drawn it before the grab
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(m_count * 37 % 360, 200, 230));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_count));
    }

private:
    int m_count = 0;
};

// A main window on the real window system, shown behind the window the user works in:
// captures are taken and the strip is painted as on a working desktop.
struct Program
{
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;
    Capture::Pipeline *pipeline = nullptr;
    std::unique_ptr<Ticker> ticker = std::make_unique<Ticker>();
    bool still = false; // the screen left as it is: no tick before a capture

    explicit Program(const QString &frontWindow)
    {
        context = std::make_unique<AppContext>();
        window = std::make_unique<MainWindow>(*context);
        if (!window->startedUp())
            qFatal("the program did not start");
        context->start();
        pipeline = &context->capture().pipeline();
        settle();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the window was not shown");
        if (!frontWindow.isEmpty()) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                          QStringLiteral("--sync"), frontWindow});
        }
        spin(300);
    }
    ~Program()
    {
        window.reset();
        context.reset();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    void settle() const
    {
        if (!QTest::qWaitFor([this] { return context->capture().inFlight() == 0; }, 60000))
            qFatal("a capture did not finish");
    }

    // One capture as the timer starts it, from the event loop. Returns its milliseconds
    // from the start of the attempt to the row, the gallery item and the status bar.
    double capture(bool *stored = nullptr) const
    {
        if (!still)
            ticker->tick();
        QElapsedTimer clock;
        double ms = -1;
        bool ok = false;
        QEventLoop loop;
        auto connection = QObject::connect(
            pipeline, &Capture::Pipeline::stored, window.get(),
            [&](const Capture::Stored &result) {
                ms = double(clock.nsecsElapsed()) / 1e6;
                ok = result.ok;
                loop.quit();
            },
            Qt::QueuedConnection); // after the window's own handler
        QTimer::singleShot(0, window.get(), [&] {
            clock.start();
            context->capture().shoot();
        });
        QTimer::singleShot(60000, &loop, [] { qFatal("a capture did not finish"); });
        loop.exec();
        QObject::disconnect(connection);
        if (stored)
            *stored = ok;
        if (!ok)
            qWarning() << "capture failed:" << window->statusBar()->currentMessage();
        return ms;
    }

    static qint64 lastSize()
    {
        QSqlQuery query(QStringLiteral("SELECT size FROM screenshots ORDER BY sid DESC LIMIT 1"));
        return query.next() ? query.value(0).toLongLong() : -1;
    }
};

// scrot's whole process: start, connect, grab, encode, write, exit.
double scrotMs(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QProcess scrot;
    scrot.start(QStringLiteral("scrot"),
                {QStringLiteral("-o"), QStringLiteral("-q"), QStringLiteral("30"), path});
    if (!scrot.waitForFinished(60000) || scrot.exitCode() != 0)
        qFatal("scrot failed");
    return double(clock.nsecsElapsed()) / 1e6;
}

// Times each event the GUI thread handles from its event loop, while asked to: which
// receiver and which kind of event hold the thread when a capture stalls it.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Qt 6 calls this for every thread's events too; only the GUI thread's are timed.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_recording && event->type() == QEvent::Paint)
            return timedPaint(receiver, event);
        if (!m_recording || m_depth > 0)
            return QApplication::notify(receiver, event);
        // Named before it is handled: the receiver may be gone after its event.
        const QString step = QStringLiteral("%1 %2").arg(
            QString::fromLatin1(receiver->metaObject()->className()),
            QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type())));
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        --m_depth;
        qint64 &longest = m_longest[step];
        longest = std::max(longest, ns);
        return result;
    }

    void startRecording()
    {
        m_longest.clear();
        m_recording = true;
    }
    // A new series: the steps so far are forgotten.
    void clearSteps() { m_steps.clear(); }
    // The longest of each step since the start, in milliseconds.
    void stopRecording()
    {
        m_recording = false;
        for (auto it = m_longest.cbegin(); it != m_longest.cend(); ++it)
            m_steps[it.key()].push_back(double(it.value()) / 1e6);
    }
    // The steps whose longest run is longest at the 95th percentile over all captures.
    QString slowestSteps(int count) const
    {
        QList<QPair<double, QString>> ranked;
        for (auto it = m_steps.cbegin(); it != m_steps.cend(); ++it)
            ranked.append({percentile(it.value(), 95), it.key()});
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList parts;
        for (const auto &[ms, step] : ranked.mid(0, count))
            parts << QStringLiteral("%1 %2 ms").arg(step).arg(ms, 0, 'f', 2);
        return parts.join(QStringLiteral(", "));
    }

private:
    // A widget's paint inside a window's update: which widget costs the update its time.
    bool timedPaint(QObject *receiver, QEvent *event)
    {
        QString step = QStringLiteral("paint of %1")
                           .arg(QString::fromLatin1(receiver->metaObject()->className()));
        // Named by the nearest object with a name of ours: a scroll area's parts have Qt's.
        for (QObject *named = receiver; named; named = named->parent()) {
            if (!named->objectName().isEmpty() &&
                !named->objectName().startsWith(QLatin1String("qt_"))) {
                step += QStringLiteral(" in ") + named->objectName();
                break;
            }
        }
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        qint64 &longest = m_longest[step];
        longest = std::max(longest, clock.nsecsElapsed());
        return result;
    }

    bool m_recording = false;
    int m_depth = 0;
    QHash<QString, qint64> m_longest;
    QHash<QString, std::vector<double>> m_steps;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// Every core kept busy at normal priority while it lives, as other programs' builds and
// tests keep a shared machine: one spinning process per core.
class Load
{
public:
    Load()
    {
        const int cores = QThread::idealThreadCount();
        for (int i = 0; i < cores; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (!process->waitForStarted())
                qFatal("cannot start a busy process");
            m_processes.push_back(std::move(process));
        }
        detail(QStringLiteral("%1 busy processes at nice 0, one per core").arg(cores));
        spin(500); // the scheduler has spread them
    }
    ~Load()
    {
        for (auto &process : m_processes) {
            process->kill();
            process->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// The longest time the GUI thread did not get back to its event loop while during ran.
double probedBlockMs(const std::function<void()> &during)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    probe.start();
    spin(20);
    worst = 0;
    last = clock.nsecsElapsed();
    during();
    probe.stop();
    return double(worst) / 1e6;
}

// ---- legibility ----------------------------------------------------------------------

// One picture stored as a capture stores it (Capture::write, at the user's quality), its
// files read back and compared with the pixels it was made from.
double storedLegibility(const QString &name, const QImage &grabbed)
{
    QTemporaryDir dir(profile().filePath(QStringLiteral("legibility-XXXXXX")));
    const QString folder = dir.path() + QLatin1Char('/');
    Capture::Shot shot;
    shot.image = grabbed;
    shot.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    shot.quality = Prefs::readInt(Prefs::ScreenshotQuality, Prefs::ScreenshotQualityDefault);
    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 2)); // as the pipeline's
    const Capture::Written written = Capture::write(shot, folder, folder, &pool);
    if (!written.error.isEmpty())
        qFatal("%s", qPrintable(written.error));
    const QImage full(written.filename), thumbnail(written.thumbnailFilename);
    if (full.size() != grabbed.size())
        qFatal("the stored %s picture does not decode to its size", qPrintable(name));
    using ImageQuality::Plane;
    const double luma = ImageQuality::ssim(grabbed, full, Plane::Luma);
    const QImage small = grabbed.scaledToHeight(Capture::ThumbnailHeight, Qt::SmoothTransformation);
    detail(QStringLiteral("%1: %2 + %3 bytes at quality %4; SSIM luma %5, Cb %6, Cr %7; "
                          "thumbnail %8x%9 SSIM luma %10")
               .arg(name)
               .arg(written.imageBytes)
               .arg(written.thumbnailBytes)
               .arg(shot.quality)
               .arg(luma, 0, 'f', 4)
               .arg(ImageQuality::ssim(grabbed, full, Plane::Cb), 0, 'f', 4)
               .arg(ImageQuality::ssim(grabbed, full, Plane::Cr), 0, 'f', 4)
               .arg(thumbnail.width())
               .arg(thumbnail.height())
               .arg(ImageQuality::ssim(small, thumbnail, Plane::Luma), 0, 'f', 4));
    return luma;
}

// SSIM of the stored full-size image against the grabbed pixels (8-bit luma, Gaussian
// 11x11 windows, sigma 1.5, K1 0.01, K2 0.03): the bench's desktop as it is on the screen,
// and a screen of small coloured UI and code text. ssim_1080p is the lower of the two.
void reportLegibility()
{
    const QImage desktop = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (desktop.isNull())
        qFatal("the screen could not be grabbed");
    const double onScreen = storedLegibility(QStringLiteral("desktop"), desktop);
    const double text =
        storedLegibility(QStringLiteral("text"), ImageQuality::screenText(desktop.size()));
    figure("ssim_1080p_desktop", onScreen);
    figure("ssim_1080p_text", text);
    figure("ssim_1080p", std::min(onScreen, text));
}

// The longest time the GUI thread did not get back to its event loop while one capture
// went from its start to its row and the paint after it. *windowMs, when given, gets how
// long that took.
double guiBlockMs(const Program &program, double *windowMs = nullptr)
{
    return probedBlockMs([&] {
        QElapsedTimer window;
        window.start();
        timedApp()->startRecording();
        program.capture();
        spin(100); // the strip repaints with the new item
        timedApp()->stopRecording();
        if (windowMs)
            *windowMs = double(window.nsecsElapsed()) / 1e6;
    });
}

int runCapture(const QStringList &args)
{
    const QString front = args.value(0);
    const int rounds = args.value(1, QStringLiteral("10")).toInt();
    const int blockCaptures = args.value(2, QStringLiteral("50")).toInt();
    const QString mode = args.value(3, QStringLiteral("4k"));
    Prefs::store().setValue(QLatin1String(Prefs::InactiveSecondsTotal), 1000000);
    Program program(front);
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    detail(QStringLiteral("desktop %1x%2, %3 encoder threads")
               .arg(screen.width())
               .arg(screen.height())
               .arg(QThread::idealThreadCount()));
    const QString scrotFile = profile().filePath(QStringLiteral("scrot.jpg"));

    if (mode == QLatin1String("4k-tmpfs")) {
        // The same stalls with the data in memory: what is left without the disk's syncs.
        std::vector<double> blocks;
        program.capture();
        for (int i = 0; i < blockCaptures; ++i)
            blocks.push_back(guiBlockMs(program));
        detail(QStringLiteral("GUI thread stall per capture with the data on tmpfs (no disk "
                              "syncs): p95 %1 ms, median %2 ms")
                   .arg(percentile(blocks, 95), 0, 'f', 2)
                   .arg(median(blocks), 0, 'f', 2));
        detail(QStringLiteral("longest GUI-thread steps per capture on tmpfs, p95: %1")
                   .arg(timedApp()->slowestSteps(10)));
        return 0;
    }
    if (mode == QLatin1String("4k")) {
        // Alternated, so a busy moment of the machine falls on both.
        std::vector<double> ours, theirs;
        program.capture(); // warm: first use of the pools and the grab's buffer
        scrotMs(scrotFile);
        for (int i = 0; i < rounds; ++i) {
            ours.push_back(program.capture());
            theirs.push_back(scrotMs(scrotFile));
        }
        detail(QStringLiteral("whole capture median %1 ms, scrot -q 30 median %2 ms (%3 rounds)")
                   .arg(median(ours), 0, 'f', 1)
                   .arg(median(theirs), 0, 'f', 1)
                   .arg(rounds));
        figure("capture_4k_vs_scrot_ratio", median(ours) / median(theirs));

        std::vector<double> blocks;
        for (int i = 0; i < blockCaptures; ++i)
            blocks.push_back(guiBlockMs(program));
        detail(QStringLiteral("GUI thread stall per capture: median %1 ms, max %2 ms (%3 "
                              "captures)")
                   .arg(median(blocks), 0, 'f', 2)
                   .arg(*std::max_element(blocks.begin(), blocks.end()), 0, 'f', 2)
                   .arg(blockCaptures));
        figure("gui_block_4k_p95_ms", percentile(blocks, 95));
        detail(QStringLiteral("longest GUI-thread steps per capture, p95: %1")
                   .arg(timedApp()->slowestSteps(10)));

        // The same captures on a machine whose every core is taken by other work.
        blocks.clear();
        timedApp()->clearSteps();
        // The event loop alone as long, between them: what the machine's scheduler costs a
        // thread that never sleeps, with no capture at all.
        std::vector<double> alone;
        {
            const Load load;
            for (int i = 0; i < blockCaptures; ++i) {
                double windowMs = 0;
                blocks.push_back(guiBlockMs(program, &windowMs));
                alone.push_back(probedBlockMs([windowMs] { spin(int(windowMs)); }));
            }
        }
        detail(QStringLiteral("GUI thread stall per capture, every core busy: median %1 ms, max "
                              "%2 ms (%3 captures)")
                   .arg(median(blocks), 0, 'f', 2)
                   .arg(*std::max_element(blocks.begin(), blocks.end()), 0, 'f', 2)
                   .arg(blockCaptures));
        figure("gui_block_4k_p95_loaded_ms", percentile(blocks, 95));
        detail(QStringLiteral("the event loop alone for as long, every core busy, no capture: "
                              "p95 %1 ms, median %2 ms")
                   .arg(percentile(alone, 95), 0, 'f', 2)
                   .arg(median(alone), 0, 'f', 2));
        detail(QStringLiteral("longest GUI-thread steps per capture, every core busy, p95: %1")
                   .arg(timedApp()->slowestSteps(10)));
        return 0;
    }

    // 1080p: bytes against scrot's file of the same screen, then memory over many captures.
    program.capture();
    const qint64 ours = Program::lastSize();
    scrotMs(scrotFile);
    const qint64 theirs = QFileInfo(scrotFile).size();
    detail(QStringLiteral("screenshot + thumbnail %1 bytes, scrot -q 30 %2 bytes")
               .arg(ours)
               .arg(theirs));
    figure("bytes_per_capture_1080p", double(ours));
    figure("bytes_vs_scrot_ratio", double(ours) / double(theirs));
    reportLegibility();

    double after10 = 0;
    for (int i = 1; i <= 500; ++i) {
        program.capture();
        if (i == 10) {
            spin(200);
            after10 = rssMegabytes();
        }
    }
    spin(200);
    const double after500 = rssMegabytes();
    detail(QStringLiteral("resident after 10 captures %1 MB, after 500 %2 MB")
               .arg(after10, 0, 'f', 1)
               .arg(after500, 0, 'f', 1));
    figure("rss_growth_mb_500_captures", after500 - after10);

    // What an hour of captures adds to the data folder: the screen left as it is (the user
    // reads) against one that changes. The same number of captures, so the same hour.
    const QString data = Storage::dataDirPath();
    const auto used = [&data] {
        qint64 bytes = 0;
        QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
        return bytes;
    };
    constexpr int perHour = 40; // stands for the 120 of an hour at 30 s: the ratio is the same
    qint64 added[2] = {0, 0};
    for (const bool still : {false, true}) {
        program.still = still;
        // The program's own window in the tray, as while the user reads elsewhere: shown,
        // its strip would change the screen with every capture.
        if (still) {
            program.window->showMinimized();
            spin(500);
        }
        program.capture(); // the first of a still run still writes its picture
        const qint64 before = used();
        for (int i = 0; i < perHour; ++i)
            program.capture();
        added[still] = used() - before;
    }
    program.still = false;
    program.window->showNormal();
    spin(300);
    detail(QStringLiteral("%1 captures add %2 bytes while the screen changes, %3 bytes while it "
                          "is left as it is")
               .arg(perHour)
               .arg(added[0])
               .arg(added[1]));
    figure("bytes_per_hour_static_screen_vs_changing_ratio", double(added[1]) / double(added[0]));

    // Keeping the budget after a capture, with the collection just made: below the budget,
    // and past it by one capture's files, so that the oldest full image goes each time.
    Storage::DiskBudget budget(Storage::dataDirPath() + QStringLiteral("screenshots/"),
                               Storage::dataDirPath() + QStringLiteral("thumbnails/"));
    QElapsedTimer scan;
    scan.start();
    budget.scan();
    const double scanMs = double(scan.nsecsElapsed()) / 1e6;
    std::vector<double> within, past;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer clock;
        clock.start();
        budget.enforce(budget.total() + 1, 0, now);
        within.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    for (int i = 0; i < 100; ++i) {
        const qint64 limit = budget.total() - 1;
        QElapsedTimer clock;
        clock.start();
        budget.enforce(limit, 0, now);
        past.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    detail(QStringLiteral("disk budget: the start's count %1 ms for %2 bytes; after a capture "
                          "%3 ms within the budget, %4 ms (p95 %5 ms) past it, removing the "
                          "oldest full image")
               .arg(scanMs, 0, 'f', 2)
               .arg(budget.total())
               .arg(median(within), 0, 'f', 4)
               .arg(median(past), 0, 'f', 3)
               .arg(percentile(past, 95), 0, 'f', 3));
    figure("budget_enforce_ms_per_capture", median(past));
    return 0;
}

// ---- gallery -------------------------------------------------------------------------

constexpr int RowsPerDay = 960; // eight hours at one capture every 30 seconds

// A collection of n rows ending yesterday, RowsPerDay a working day from 09:00, its files
// shared among a few real pictures.
void makeCollection(const QString &dataHome, int n, const QStringList &files,
                    const QStringList &thumbs)
{
    useProfile(dataHome);
    const QString dir = Storage::dataDirPath();
    QDir().mkpath(dir);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
        if (Storage::openDatabase(db, dir + QLatin1String(Storage::DatabaseFileName)).status !=
            Storage::OpenResult::Opened) {
            qFatal("cannot make the collection");
        }
        db.transaction();
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO screenshots (window_id,window_name,filename,thumbnail_filename,"
            "date_created,date_modified,size) VALUES (:id,:name,:file,:thumb,:t,:t,:size)"));
        const QDate yesterday = QDate::currentDate().addDays(-1);
        for (int i = 0; i < n; ++i) {
            const int day = i / RowsPerDay, slot = RowsPerDay - 1 - i % RowsPerDay;
            const qint64 t =
                yesterday.addDays(-day).startOfDay().toSecsSinceEpoch() + 9 * 3600 + slot * 30;
            query.bindValue(QStringLiteral(":id"), QString::number(4194305 + i % 7));
            query.bindValue(QStringLiteral(":name"),
                            QStringLiteral("main.cpp - Editor %1").arg(i % 97));
            query.bindValue(QStringLiteral(":file"), files[i % files.size()]);
            query.bindValue(QStringLiteral(":thumb"), thumbs[i % thumbs.size()]);
            query.bindValue(QStringLiteral(":t"), t);
            query.bindValue(QStringLiteral(":size"), 150000);
            if (!query.exec())
                qFatal("cannot insert");
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make"));
}

// Pictures for the rows: desktop-like images with text, as real captures.
void makePictures(const QString &dir, QStringList *files, QStringList *thumbs)
{
    QDir().mkpath(dir);
    for (int i = 0; i < 6; ++i) {
        QImage image(1920, 1080, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, QColor::fromHsv(i * 50, 120, 120));
        gradient.setColorAt(1, QColor::fromHsv(i * 50 + 100, 60, 230));
        painter.fillRect(image.rect(), gradient);
        painter.fillRect(QRect(60, 70, 900, 800), Qt::white);
        painter.setPen(Qt::black);
        for (int line = 0; line < 40; ++line) {
            painter.drawText(
                80, 100 + line * 19,
                QStringLiteral("%1  void capture(int row, const QString &text);").arg(line + 1));
        }
        painter.end();
        const QString file = dir + QStringLiteral("/%1-screenshot.jpg").arg(i);
        const QString thumb = dir + QStringLiteral("/%1-t-screenshot.jpg").arg(i);
        QFile f(file), t(thumb);
        f.open(QIODevice::WriteOnly);
        f.write(Capture::encodeJpeg(image, 30));
        t.open(QIODevice::WriteOnly);
        t.write(Capture::encodeJpeg(image.scaledToHeight(100, Qt::SmoothTransformation), 75));
        *files << file;
        *thumbs << thumb;
    }
}

// Reset (the first page) and a calendar day, each until the strip has been painted.
struct Loads
{
    double page = 0;
    double day = 0;
};

Loads timeLoads(MainWindow *window, const QDate &day)
{
    auto drain = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    auto *list = window->findChild<QListWidget *>(QStringLiteral("listView"));
    Loads loads;
    QElapsedTimer clock;
    clock.start();
    window->gallery().showAll();
    drain();
    loads.page = double(clock.nsecsElapsed()) / 1e6;
    if (list->count() != 1000)
        qFatal("the first page has %d items", int(list->count()));
    clock.start();
    window->gallery().showDay(day);
    drain();
    loads.day = double(clock.nsecsElapsed()) / 1e6;
    if (list->count() != RowsPerDay)
        qFatal("the day has %d items", int(list->count()));
    return loads;
}

// A collection past its budget by about 1 GB: n rows, each with files of its own, hard
// links to the few real pictures, so the folders count their whole size while the disk
// holds them once. Made again before each start, since a start trims it.
struct OverBudget
{
    QString home;
    QString pristine; // the database before any start
    QStringList files, thumbs;
    int rows = 0;
    static constexpr int LimitMb = 100;
};

OverBudget makeOverBudget(const QString &dataHome, const QStringList &files,
                          const QStringList &thumbs)
{
    OverBudget over;
    over.home = dataHome;
    over.files = files;
    over.thumbs = thumbs;
    qint64 pair = 0;
    for (int i = 0; i < files.size(); ++i)
        pair += QFileInfo(files[i]).size() + QFileInfo(thumbs[i]).size();
    pair /= files.size();
    over.rows = int((qint64(OverBudget::LimitMb) * 1024 * 1024 + (1LL << 30)) / pair) + 1;
    useProfile(dataHome);
    const QString dir = Storage::dataDirPath();
    QDir().mkpath(dir);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("over"));
    if (Storage::openDatabase(db, dir + QLatin1String(Storage::DatabaseFileName)).status !=
        Storage::OpenResult::Opened) {
        qFatal("cannot make the collection past its budget");
    }
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO screenshots (window_id,window_name,filename,thumbnail_filename,"
        "date_created,date_modified,size) VALUES ('4194305','main.cpp - Editor',:file,:thumb,"
        ":t,:t,:size)"));
    const qint64 first = QDateTime::currentSecsSinceEpoch() - qint64(over.rows) * 30 - 86400;
    for (int i = 0; i < over.rows; ++i) {
        const qint64 t = first + i * 30LL;
        query.bindValue(QStringLiteral(":file"), dir + QStringLiteral("screenshots/") +
                                                     Storage::screenshotFileName(t * 1000));
        query.bindValue(QStringLiteral(":thumb"),
                        dir + QStringLiteral("thumbnails/") + Storage::thumbnailFileName(t * 1000));
        query.bindValue(QStringLiteral(":t"), t);
        query.bindValue(QStringLiteral(":size"), pair);
        if (!query.exec())
            qFatal("cannot insert");
    }
    db.commit();
    // The log folded into the file, so that a copy of the file is the whole collection.
    QSqlQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), db).exec();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("over"));
    over.pristine = dataHome + QStringLiteral("/pristine.db");
    QFile::remove(over.pristine);
    QFile::copy(dir + QLatin1String(Storage::DatabaseFileName), over.pristine);
    return over;
}

void resetOverBudget(const OverBudget &over)
{
    const QString dir = over.home + QStringLiteral("/BriskoTolvy/");
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(dir + QLatin1String(Storage::DatabaseFileName) + QLatin1String(suffix));
    QFile::copy(over.pristine, dir + QLatin1String(Storage::DatabaseFileName));
    const QString shots = dir + QStringLiteral("screenshots/"),
                  smalls = dir + QStringLiteral("thumbnails/");
    QDir(shots).removeRecursively();
    QDir(smalls).removeRecursively();
    QDir().mkpath(shots);
    QDir().mkpath(smalls);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reset"));
    db.setDatabaseName(over.pristine);
    db.open();
    QSqlQuery query(QStringLiteral("SELECT filename, thumbnail_filename FROM screenshots"), db);
    int i = 0;
    while (query.next()) {
        const int k = i++ % int(over.files.size());
        if (::link(QFile::encodeName(over.files[k]).constData(),
                   QFile::encodeName(query.value(0).toString()).constData()) != 0 ||
            ::link(QFile::encodeName(over.thumbs[k]).constData(),
                   QFile::encodeName(query.value(1).toString()).constData()) != 0) {
            qFatal("cannot link the collection's files");
        }
    }
    query.finish();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reset"));
}

// Start to the window shown, of the real binary.
bool waitForWindow(Display *display, qint64 pid, int timeoutMs);

double startupMs(const QString &binary, const QString &dataHome, Display *display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile().filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile().path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(binary, {});
    if (!process.waitForStarted() || !waitForWindow(display, process.processId(), 30000))
        qFatal("the program did not show its window");
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return ms;
}

int runGallery(const QStringList &args)
{
    const QString binary = args.value(0);
    const int rounds = args.value(1, QStringLiteral("5")).toInt();
    Prefs::store().setValue(QLatin1String(Prefs::InactiveSecondsTotal), 1000000);
    QStringList files, thumbs;
    makePictures(profile().filePath(QStringLiteral("pictures")), &files, &thumbs);
    const int sizes[] = {10000, 250000};
    QStringList homes;
    for (int n : sizes) {
        QElapsedTimer clock;
        clock.start();
        homes << profile().filePath(QStringLiteral("data-%1").arg(n));
        makeCollection(homes.back(), n, files, thumbs);
        detail(QStringLiteral("%1 rows made in %2 s").arg(n).arg(clock.elapsed() / 1000.0));
    }
    // A day both collections have in full.
    const QDate day = QDate::currentDate().addDays(-3);

    std::vector<double> page[2], days[2], total[2];
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < 2; ++s) {
            useProfile(homes[s]);
            Program program{QString()};
            timeLoads(program.window.get(), day); // warm: the files' pages in memory
            const Loads loads = timeLoads(program.window.get(), day);
            page[s].push_back(loads.page);
            days[s].push_back(loads.day);
            total[s].push_back(loads.page + loads.day);
            if (round == rounds - 1 && s == 1) {
                // The same on a file without the index, for comparison.
                QSqlQuery drop(QStringLiteral("DROP INDEX screenshots_date_created"));
                const Loads slow = timeLoads(program.window.get(), day);
                detail(QStringLiteral("without the index at %1 rows: page %2 ms, day %3 ms")
                           .arg(sizes[s])
                           .arg(slow.page, 0, 'f', 1)
                           .arg(slow.day, 0, 'f', 1));
                QSqlQuery make(QStringLiteral("CREATE INDEX IF NOT EXISTS "
                                              "screenshots_date_created ON "
                                              "screenshots(date_created)"));
            }
        }
    }
    for (int s = 0; s < 2; ++s) {
        detail(QStringLiteral("%1 rows: first page %2 ms, a day %3 ms (medians of %4)")
                   .arg(sizes[s])
                   .arg(median(page[s]), 0, 'f', 1)
                   .arg(median(days[s]), 0, 'f', 1)
                   .arg(rounds));
    }
    figure("gallery_page_250k_vs_10k_ratio", median(total[1]) / median(total[0]));
    figure("gallery_page_250k_ms", median(total[1]));

    // The same starts past the budget, and a bare Qt window's, one after the other in each
    // round: a busy moment of the machine weighs on all of them alike.
    const QString bare = args.value(2);
    if (bare.isEmpty())
        qFatal("no bare Qt program given");
    Prefs::store().setValue(QLatin1String(Prefs::StorageLimitMb), OverBudget::LimitMb);
    Prefs::store().sync();
    QElapsedTimer making;
    making.start();
    const OverBudget over =
        makeOverBudget(profile().filePath(QStringLiteral("data-over")), files, thumbs);
    resetOverBudget(over);
    detail(QStringLiteral("%1 rows with files of their own, 1 GB past a %2 MB budget, made in "
                          "%3 s")
               .arg(over.rows)
               .arg(OverBudget::LimitMb)
               .arg(making.elapsed() / 1000.0));
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("no X display");
    std::vector<double> starts[3], bares;
    for (int round = 0; round < rounds; ++round) {
        bares.push_back(startupMs(bare, profile().filePath(QStringLiteral("data-bare")), display));
        for (int s = 0; s < 2; ++s)
            starts[s].push_back(startupMs(binary, homes[s], display));
        resetOverBudget(over);
        starts[2].push_back(startupMs(binary, over.home, display));
    }
    XCloseDisplay(display);
    detail(QStringLiteral("start to window shown: bare Qt %1 ms; the program %2 ms at 10,000 "
                          "rows, %3 ms at 250,000, %4 ms 1 GB past its budget (medians of %5)")
               .arg(median(bares), 0, 'f', 1)
               .arg(median(starts[0]), 0, 'f', 1)
               .arg(median(starts[1]), 0, 'f', 1)
               .arg(median(starts[2]), 0, 'f', 1)
               .arg(rounds));
    detail(QStringLiteral("start at 10,000 rows against bare Qt: %1")
               .arg(median(starts[0]) / median(bares), 0, 'f', 3));
    figure("startup_vs_bare_qt_ratio", median(starts[1]) / median(bares));
    figure("startup_over_budget_vs_bare_qt_ratio", median(starts[2]) / median(bares));
    return 0;
}

// ---- waiting for a window -------------------------------------------------------------

unsigned long cardinal(Display *display, Window window, Atom property, bool *found)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    *found = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                                &count, &after, &data) == Success &&
             data && count == 1 && format == 32;
    const unsigned long value = *found ? *reinterpret_cast<unsigned long *>(data) : 0;
    if (data)
        XFree(data);
    return value;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0; // windows come and go while we look
}

// True once a viewable top-level window of process pid is on the desktop. Polled every
// millisecond: the window manager's client list, then each client's _NET_WM_PID.
bool waitForWindow(Display *display, qint64 pid, int timeoutMs)
{
    XSetErrorHandler(ignoreErrors);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            const auto *windows = reinterpret_cast<Window *>(data);
            for (unsigned long i = 0; i < count; ++i) {
                bool found = false;
                if (cardinal(display, windows[i], wmPid, &found) != unsigned(pid) || !found)
                    continue;
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, windows[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    XFree(data);
                    return true;
                }
            }
            XFree(data);
        }
        QThread::usleep(1000);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (mode == QLatin1String("waitwindow")) {
        Display *display = XOpenDisplay(nullptr);
        return display && waitForWindow(display, args.value(0).toLongLong(), 60000) ? 0 : 1;
    }
    useProfile(profile().filePath(QStringLiteral("data")));
    TimedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (mode == QLatin1String("capture"))
        return runCapture(args);
    if (mode == QLatin1String("gallery"))
        return runGallery(args);
    std::fprintf(stderr, "usage: %s capture|gallery|waitwindow ...\n", argv[0]);
    return 2;
}
