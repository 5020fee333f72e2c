#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "capture/housekeeper.h"
#include "fakeclock.h"
#include "fakewindowsystem.h"
#include "storage/database.h"
#include "storage/datadirs.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "testmain.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

int filesIn(const QString &dir)
{
    return int(QDir(dir).entryList(QDir::Files).size());
}

} // namespace

// A collection far past its budget, started as the program starts: the window is on the
// screen before a single file goes, and the files go while the window's thread is busy
// with something else entirely.
class TestHousekeeping : public QObject
{
    Q_OBJECT

    static constexpr int Captures = 400;

    QString m_shots, m_thumbs;

    // Rows and files as earlier runs left them, 60 KB a picture and 6 KB a thumbnail; the
    // budget is the least there is, 1 MB, unless it is left as it is.
    void makeCollection(int captures = Captures, bool leastBudget = true)
    {
        const QString data = Storage::dataDirPath();
        m_shots = Storage::subDirPath(data, QStringLiteral("screenshots"));
        m_thumbs = Storage::subDirPath(data, QStringLiteral("thumbnails"));
        QVERIFY(QDir().mkpath(m_shots) && QDir().mkpath(m_thumbs));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(data + QLatin1String(Storage::DatabaseFileName));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral(
                "CREATE TABLE screenshots(window_id TEXT,window_name TEXT,thumbnail_filename "
                "TEXT, sid INTEGER PRIMARY KEY AUTOINCREMENT,filename TEXT,date_created "
                "NUMERIC,date_modified NUMERIC,size INTEGER DEFAULT(0));")));
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral(
                "INSERT INTO screenshots (window_id, window_name, filename, thumbnail_filename, "
                "date_created, date_modified, size) VALUES ('1', 'Editor', :f, :t, :d, :d, 0)"));
            const qint64 first = QDateTime::currentMSecsSinceEpoch() - 30LL * 86400 * 1000;
            for (int i = 0; i < captures; ++i) {
                const qint64 ms = first + i * 30000LL;
                const QString file = m_shots + Storage::screenshotFileName(ms);
                const QString thumb = m_thumbs + Storage::thumbnailFileName(ms);
                QFile f(file), t(thumb);
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(60 * 1024, 'j')));
                QVERIFY(t.open(QIODevice::WriteOnly) && t.write(QByteArray(6 * 1024, 't')));
                insert.bindValue(QStringLiteral(":f"), file);
                insert.bindValue(QStringLiteral(":t"), thumb);
                insert.bindValue(QStringLiteral(":d"), ms / 1000);
                QVERIFY(insert.exec());
            }
            QVERIFY(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
        if (leastBudget)
            Prefs::store().setValue(QLatin1String(Prefs::StorageLimitMb), 1);
    }

    static qint64 bytesIn(const QString &dir)
    {
        qint64 bytes = 0;
        for (const QFileInfo &file : QDir(dir).entryInfoList(QDir::Files))
            bytes += file.size();
        return bytes;
    }

private Q_SLOTS:
    // Each case from an empty profile.
    void init()
    {
        QDir(Storage::dataDirPath()).removeRecursively();
        Prefs::store().remove(QLatin1String(Prefs::StorageLimitMb));
    }

    void windowFirstThenFilesGoOffItsThread()
    {
        makeCollection();
        FakeClock clock(QDateTime::currentMSecsSinceEpoch());
        AppContext context(std::make_unique<FakeWindowSystem>(), &clock);
        QVERIFY(context.isOpen());
        MainWindow window(context);
        QVERIFY(window.startedUp());
        context.start();

        // The window's first expose, as the program handles it, and what the folders hold.
        int shotsAtExpose = -1, thumbsAtExpose = -1;
        bool startedAtExpose = true;
        bool blocked = false;
        int removedWhileBlocked = 0;
        // Once the housekeeping has been asked for, the window's thread does nothing but
        // count the files for a while: whatever goes then goes on another thread.
        std::function<void()> block;
        block = [&] {
            if (!context.housekeeper()->started()) {
                QTimer::singleShot(0, &window, block);
                return;
            }
            blocked = true;
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 20000 && filesIn(m_shots) == Captures)
                QThread::msleep(2);
            removedWhileBlocked = Captures - filesIn(m_shots);
        };
        struct ExposeWatch : QObject
        {
            std::function<void()> exposed;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Expose &&
                    static_cast<QWindow *>(watched)->isExposed() && exposed) {
                    exposed();
                    exposed = nullptr;
                }
                return false;
            }
        } watch;
        watch.exposed = [&] {
            shotsAtExpose = filesIn(m_shots);
            thumbsAtExpose = filesIn(m_thumbs);
            startedAtExpose = context.housekeeper()->started();
            QTimer::singleShot(0, &window, block);
        };
        window.winId(); // its window exists, not shown yet
        window.windowHandle()->installEventFilter(&watch);
        bool tidied = false;
        connect(context.housekeeper(), &Capture::Housekeeper::tidied, this, [&] { tidied = true; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTRY_VERIFY_WITH_TIMEOUT(blocked, 20000);
        QCOMPARE(shotsAtExpose, Captures);
        QCOMPARE(thumbsAtExpose, Captures);
        QVERIFY(!startedAtExpose);
        QVERIFY2(removedWhileBlocked > 0, "no file went while the window's thread was busy");

        // And the budget is kept: the full-size images first, then the thumbnails down to a
        // tenth of it, the rows all there.
        QTRY_VERIFY_WITH_TIMEOUT(tidied, 30000);
        const Storage::DiskBudget &budget = *context.diskBudget();
        QVERIFY2(budget.total() <= 1024 * 1024, qPrintable(QString::number(budget.total())));
        QVERIFY(budget.thumbnailBytes() <= 1024 * 1024 / 10);
        QVERIFY(filesIn(m_shots) < Captures / 10);
        QVERIFY(filesIn(m_thumbs) < Captures / 2);
        QSqlQuery rows(QStringLiteral("SELECT Count(*), Sum(filename = '') FROM screenshots"));
        QVERIFY(rows.next());
        QVERIFY(rows.value(0).toInt() >= Captures);
        QCOMPARE(rows.value(1).toInt(), Captures - filesIn(m_shots));
        context.finish();
    }

    // A capture whose files the start's count already found, as it was written while the
    // count ran, and which is then announced as new: it is in the total once.
    void aCaptureWrittenDuringTheCountIsCountedOnce()
    {
        makeCollection(3, false);
        const QStringList shots = QDir(m_shots).entryList(QDir::Files, QDir::Name);
        const QStringList thumbs = QDir(m_thumbs).entryList(QDir::Files, QDir::Name);
        QCOMPARE(shots.size(), 3);
        const QString file = m_shots + shots.last(), thumb = m_thumbs + thumbs.last();
        // Written after the count began: the newest file times there are.
        for (const QString &path : {file, thumb}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(1),
                                  QFileDevice::FileModificationTime));
        }
        const qint64 images = bytesIn(m_shots), thumbnails = bytesIn(m_thumbs);

        Storage::DiskBudget budget(m_shots, m_thumbs);
        Capture::Housekeeper keeper(Storage::dataDirPath() +
                                        QLatin1String(Storage::DatabaseFileName),
                                    m_shots, m_thumbs, budget, Capture::RunStart{});
        keeper.start();
        keeper.added(file, thumb, QFileInfo(file).size(), QFileInfo(thumb).size());
        keeper.finish(); // after the work queued before it
        QCOMPARE(budget.imageBytes(), images);
        QCOMPARE(budget.thumbnailBytes(), thumbnails);
        QCOMPARE(filesIn(m_shots), 3);
    }
};

TOLVY_TEST_MAIN(TestHousekeeping, QApplication)
#include "tst_housekeeping.moc"
