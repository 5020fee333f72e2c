#pragma once

#include "activity/activityrecorder.h"
#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "capture/captureservice.h"
#include "capture/housekeeper.h"
#include "capture/pipeline.h"
#include "fakeclock.h"
#include "fakewindowsystem.h"
#include "storage/datadirs.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>

// A main window on the fake window system and a fake clock, in the test's own profile, with
// an empty database each time. The clock starts at the real time and moves only when the
// test moves it.
class WindowFixture
{
public:
    explicit WindowFixture(const QImage &desktop = QImage())
    {
        QFile::remove(Storage::dataDirPath() + QStringLiteral("tolvy.db"));
        // A new database would adopt the pictures earlier tests left.
        for (const char *folder : {"screenshots", "thumbnails"})
            QDir(Storage::dataDirPath() + QLatin1String(folder)).removeRecursively();
        start(desktop);
    }
    ~WindowFixture() { stop(); }

    // A new start of the program on the same database.
    void restart()
    {
        const QImage desktop = ws->desktop;
        stop();
        start(desktop);
    }

    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Both let the captures they start be stored before they return.
    void trigger(const char *action) const
    {
        child<QAction>(action)->trigger();
        settle();
    }
    // The program's second: the record follows the fake's idle time and clock.
    void tick() const
    {
        context->tick();
        settle();
    }
    // The capture timer's screenshot, stored before it returns.
    void capture() const
    {
        context->capture().shoot();
        settle();
    }
    // Runs the event loop until every capture taken has its row (or its error), as the
    // program's own loop would.
    void settle() const
    {
        if (!context)
            return;
        const Capture::CaptureService &capture = context->capture();
        if (!QTest::qWaitFor([&] { return capture.inFlight() == 0; }, 20000))
            qWarning() << "captures still in flight";
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    // Something on the screen changes, as it does while the user works: an unchanged
    // screen is stored once and repeated.
    void changeScreen()
    {
        ++m_changes;
        if (!ws->desktop.isNull())
            ws->desktop.setPixel(0, 0, qRgb(m_changes % 256, (m_changes / 256) % 256, 7));
    }
    // A capture of a changed screen, stored before it returns.
    void shoot()
    {
        changeScreen();
        capture();
    }

    static int rows(const QString &sql = QStringLiteral("SELECT Count(*) FROM screenshots"))
    {
        QSqlQuery query;
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }

    // n screenshot rows with date_created first, first + 1, ...: one transaction.
    static void addRows(int n, qint64 first, const QString &title = QStringLiteral("Row"))
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery query;
        query.prepare(QStringLiteral("INSERT INTO screenshots (window_id, window_name, "
                                     "thumbnail_filename, filename, date_created, date_modified) "
                                     "VALUES ('1', :name, 't.jpg', 'f.jpg', :date, :date)"));
        for (int i = 0; i < n; ++i) {
            query.bindValue(QStringLiteral(":name"), title);
            query.bindValue(QStringLiteral(":date"), first + i);
            query.exec();
        }
        db.commit();
    }

    FakeWindowSystem *ws = nullptr;
    FakeClock clock{QDateTime::currentMSecsSinceEpoch()};
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;

private:
    int m_changes = 0;

    void start(const QImage &desktop)
    {
        auto fake = std::make_unique<FakeWindowSystem>();
        ws = fake.get();
        ws->desktop = desktop;
        context = std::make_unique<AppContext>(std::move(fake), &clock);
        window = std::make_unique<MainWindow>(*context);
        context->start();
        settle(); // the capture at start
        tidy();
    }
    // As the program does once its window is on the screen: the update is checked, and the
    // folders are swept, counted and kept within the budget on the housekeeper's thread,
    // and the strip shows it.
    void tidy()
    {
        Capture::Housekeeper *housekeeper = context->housekeeper();
        if (!housekeeper)
            return;
        bool done = false;
        QObject receiver;
        // Queued behind the window's own connection: the strip has followed by then.
        QObject::connect(housekeeper, &Capture::Housekeeper::tidied, &receiver,
                         [&done] { done = true; });
        window->startBackgroundWork();
        if (!QTest::qWaitFor([&] { return done; }, 30000))
            qWarning() << "the folders were not tidied";
    }
    void stop()
    {
        window.reset();
        context.reset();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
};
