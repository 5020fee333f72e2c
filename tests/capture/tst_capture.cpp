#include "answers.h"
#include "capture/capture.h"
#include "capture/exclusions.h"
#include "mounts.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "ui/gallery/galleryitem.h"
#include "ui/settings/settings.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include <unistd.h>

namespace {

QImage testDesktop()
{
    // Not a flat colour, so a broken encoder shows.
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.fillRect(QRect(0, 0, 320, 180), Qt::blue);
    painter.drawText(QRect(340, 200, 300, 100), QStringLiteral("Brisko Tolvy test desktop"));
    return image;
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The screenshot rows as a connection of its own sees them: the window's may be closed.
QList<QStringList> storedFiles()
{
    QList<QStringList> rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(Storage::dataDirPath() + QStringLiteral("tolvy.db"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "SELECT filename, thumbnail_filename FROM screenshots ORDER BY sid"));
            while (query.next())
                rows << QStringList{query.value(0).toString(), query.value(1).toString()};
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

QSqlRecord lastRow()
{
    QSqlQuery query;
    query.exec(QStringLiteral("SELECT * FROM screenshots ORDER BY sid DESC LIMIT 1"));
    return query.next() ? query.record() : QSqlRecord();
}

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT

    QString screenshotDir() const
    {
        return Storage::dataDirPath() + QStringLiteral("screenshots/");
    }
    QString thumbnailDir() const { return Storage::dataDirPath() + QStringLiteral("thumbnails/"); }

private Q_SLOTS:
    void cleanup()
    {
        Prefs::store().clear();
        for (const QString &dir : {screenshotDir(), thumbnailDir()}) {
            QDir(dir).mkpath(QStringLiteral("."));
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            for (const QString &name : filesIn(dir))
                QFile::remove(dir + name);
        }
    }

    void decide_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<quint64>("front");
        QTest::addColumn<qint64>("idleMs");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<bool>("byUser"); // "Screenshot now", not the timer
        QTest::addColumn<int>("skip");
        const quint64 main = 0x400001, dialog = 0x400077, other = 0x800003;
        using S = Capture::Skip;
        QTest::addRow("switch off")
            << false << quint64(5) << qint64(0) << 20 << false << int(S::Disabled);
        QTest::addRow("main window in front")
            << true << main << qint64(0) << 20 << false << int(S::OwnWindowInFront);
        QTest::addRow("own dialog in front")
            << true << dialog << qint64(0) << 20 << false << int(S::OwnWindowInFront);
        QTest::addRow("another window in front")
            << true << other << qint64(0) << 20 << false << int(S::None);
        QTest::addRow("no window in front")
            << true << quint64(0) << qint64(0) << 20 << false << int(S::None);
        QTest::addRow("20 idle seconds of 20")
            << true << other << qint64(20999) << 20 << false << int(S::None);
        QTest::addRow("21 idle seconds of 20")
            << true << other << qint64(21000) << 20 << false << int(S::UserAway);
        QTest::addRow("threshold 0, 1 s idle")
            << true << other << qint64(1000) << 0 << false << int(S::UserAway);
        QTest::addRow("threshold 0, 0.9 s idle")
            << true << other << qint64(999) << 0 << false << int(S::None);
        QTest::addRow("negative threshold is 0")
            << true << other << qint64(5000) << -3 << false << int(S::UserAway);
        // Paused stops the timer's captures, not the one the user asks for.
        QTest::addRow("asked for while switched off")
            << false << other << qint64(0) << 20 << true << int(S::None);
        QTest::addRow("asked for while on")
            << true << other << qint64(0) << 20 << true << int(S::None);
        QTest::addRow("asked for, switched off, own window in front")
            << false << main << qint64(0) << 20 << true << int(S::OwnWindowInFront);
        QTest::addRow("asked for, switched off, away")
            << false << other << qint64(21000) << 20 << true << int(S::UserAway);
    }

    void decide()
    {
        QFETCH(bool, enabled);
        QFETCH(quint64, front);
        QFETCH(qint64, idleMs);
        QFETCH(int, threshold);
        QFETCH(bool, byUser);
        QFETCH(int, skip);
        QCOMPARE(int(Capture::decide(enabled, WId(front), {WId(0x400001), WId(0x400077)}, idleMs,
                                     threshold,
                                     byUser ? Capture::Trigger::User : Capture::Trigger::Timer)),
                 skip);
    }

    void oneCapture_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addRow("default quality") << -2; // nothing stored: the default 30
        QTest::addRow("quality -1") << -1;
        QTest::addRow("quality 100") << 100;
    }

    void oneCapture()
    {
        QFETCH(int, quality);
        if (quality != -2)
            Prefs::store().setValue(QLatin1String(Prefs::ScreenshotQuality), quality);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        WindowFixture f(testDesktop());
        f.ws->frontWindow = WId(0x3c00007);
        f.ws->titles.insert(f.ws->frontWindow, QStringLiteral("Editor – ü 'x'; DROP TABLE x;"));
        f.capture();
        QCOMPARE(WindowFixture::rows(), 2); // the start and this one
        QCOMPARE(f.status(), QStringLiteral("Screenshot saved."));

        const QSqlRecord row = lastRow();
        const QString file = row.value("filename").toString();
        const QString thumb = row.value("thumbnail_filename").toString();
        QVERIFY(file.startsWith(screenshotDir()));
        QVERIFY(thumb.startsWith(thumbnailDir()));
        const QString ms = QFileInfo(file).fileName().section('-', 0, 0);
        QCOMPARE(QFileInfo(file).fileName(), ms + QStringLiteral("-screenshot.jpg"));
        QCOMPARE(QFileInfo(thumb).fileName(), ms + QStringLiteral("-t-screenshot.jpg"));
        QVERIFY(ms.toLongLong() >= before &&
                ms.toLongLong() <= QDateTime::currentMSecsSinceEpoch());

        QImageReader full(file);
        QCOMPARE(full.format(), QByteArray("jpeg"));
        QCOMPARE(full.size(), QSize(640, 360));
        QImageReader small(thumb);
        QCOMPARE(small.format(), QByteArray("jpeg"));
        QCOMPARE(small.size().height(), 100);
        QVERIFY(qAbs(small.size().width() - 178) <= 1); // 640 / 360 * 100

        QCOMPARE(row.value("window_id").toString(), QStringLiteral("62914567"));
        QCOMPARE(row.value("window_name").toString(),
                 QStringLiteral("Editor – ü 'x'; DROP TABLE x;"));
        const qint64 created = row.value("date_created").toLongLong();
        QVERIFY(created * 1000 >= before - 1000);
        QVERIFY(row.value("date_modified").toLongLong() - created <= 1);
        QCOMPARE(row.value("size").toLongLong(), QFileInfo(file).size() + QFileInfo(thumb).size());
        QCOMPARE(f.child<QCalendarWidget>("calendarWidget")->maximumDate(), QDate::currentDate());
    }

    void qualityChangesTheFile()
    {
        // The preference reaches the encoder: a higher quality makes a larger file.
        qint64 sizes[2] = {};
        int i = 0;
        for (int quality : {10, 95}) {
            Prefs::store().setValue(QLatin1String(Prefs::ScreenshotQuality), quality);
            WindowFixture f(testDesktop());
            sizes[i++] = QFileInfo(lastRow().value("filename").toString()).size();
        }
        QVERIFY2(sizes[0] < sizes[1],
                 qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }

    void writeFailureStoresNothing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason"); // in the status bar
        QTest::addRow("thumbnail folder removed") << "thumbnails"
                                                  << "removed"
                                                  << "";
        QTest::addRow("screenshot folder removed") << "screenshots"
                                                   << "removed"
                                                   << "";
        QTest::addRow("thumbnail folder read-only")
            << "thumbnails"
            << "read-only" << (geteuid() == 0 ? "Read-only file system" : "");
        // A thumbnail is small enough to sit in a write buffer until the file is closed.
        QTest::addRow("thumbnail folder full") << "thumbnails"
                                               << "full"
                                               << "No space left on device";
        QTest::addRow("screenshot folder full") << "screenshots"
                                                << "full"
                                                << "No space left on device";
    }

    void writeFailureStoresNothing()
    {
        QFETCH(QString, which);
        QFETCH(QString, how);
        QFETCH(QString, reason);
        // Root writes into read-only folders: a read-only mount stops it.
        const bool mounted =
            how == QLatin1String("full") || (how == QLatin1String("read-only") && geteuid() == 0);
        if (mounted && !Mounts::allowed())
            QSKIP(Mounts::NotAllowed);
        WindowFixture f; // no capture at the start: every row is made on the folder tested
        f.ws->desktop = testDesktop();
        const QString dir = Storage::dataDirPath() + which;
        const QString away = dir + QStringLiteral(".away");
        QString filler;
        bool onMount = false;
        auto unmount = qScopeGuard([&] {
            if (onMount)
                Mounts::unmount(dir);
        });
        if (how == QLatin1String("removed")) {
            QVERIFY(QDir().rename(dir, away));
        } else if (!mounted) {
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            const QString options = how == QLatin1String("full") ? "size=1m,mode=0700" : "ro";
            const QString why = Mounts::tmpfs(dir, options);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            onMount = true;
            if (how == QLatin1String("full"))
                filler = Mounts::fill(dir);
        }

        f.capture();
        QCOMPARE(WindowFixture::rows(), 0);
        QVERIFY2(f.status().contains(which) && f.status().contains(reason), qPrintable(f.status()));
        // Nothing half-written or orphaned is left in either folder.
        for (const QString &folder : {screenshotDir(), thumbnailDir()}) {
            if (QDir(folder).exists())
                QCOMPARE(filesIn(folder), folder.startsWith(dir) && !filler.isEmpty()
                                              ? QStringList{"filler"}
                                              : QStringList());
        }

        // The folder is back, or has room again: every row points at whole files, and the
        // next capture works.
        if (how == QLatin1String("removed")) {
            QVERIFY(QDir().rename(away, dir));
        } else if (!mounted) {
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else if (!filler.isEmpty()) {
            QVERIFY(QFile::remove(filler));
        } else {
            Mounts::unmount(dir); // back to the writable folder below
            onMount = false;
        }
        f.capture();
        QCOMPARE(WindowFixture::rows(), 1);
        QSqlQuery all(QStringLiteral("SELECT filename, thumbnail_filename FROM screenshots"));
        while (all.next()) {
            QVERIFY(QFileInfo(all.value(0).toString()).size() > 0);
            QVERIFY(QFileInfo(all.value(1).toString()).size() > 0);
        }
        QCOMPARE(f.status(), QStringLiteral("Screenshot saved."));
    }

    void nullGrabStoresNothing()
    {
        WindowFixture f; // the fake desktop is a null image
        QCOMPARE(WindowFixture::rows(), 0);
        QVERIFY(!f.status().isEmpty());
        QVERIFY(filesIn(screenshotDir()).isEmpty());
        QVERIFY(filesIn(thumbnailDir()).isEmpty());
    }

    void exclusions_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("excluded");
        const QStringList defaults = Capture::defaultExclusions();
        QTest::addRow("built-in: password manager")
            << defaults << "KeePassXC - secrets" << QString() << true;
        QTest::addRow("built-in: private browsing")
            << defaults << "New tab - Mozilla Firefox Private Browsing" << QString() << true;
        QTest::addRow("built-in: incognito, any case")
            << defaults << "Bank - Chromium (incognito)" << QString() << true;
        QTest::addRow("built-in: by the class alone") << defaults << "Vault"
                                                      << "bitwarden Bitwarden" << true;
        QTest::addRow("built-in: other work") << defaults << "notes.txt - Editor"
                                              << "gedit Gedit" << false;
        QTest::addRow("regular expression") << QStringList{"re:^Bank of .* - Online$"}
                                            << "Bank of Nowhere - Online" << QString() << true;
        QTest::addRow("regular expression that does not match")
            << QStringList{"re:^Bank of .* - Online$"} << "My Bank of X - Online" << QString()
            << false;
        QTest::addRow("regular expression on the class")
            << QStringList{"re:^xmessage "} << "anything"
            << "xmessage Xmessage" << true;
        QTest::addRow("empty entries match nothing") << QStringList{"", "  ", "re:"} << "anything"
                                                     << "some Class" << false;
        QTest::addRow("a broken expression is left out")
            << QStringList{"re:([", "Vault"} << "Vault 7" << QString() << true;
        QTest::addRow("a broken expression alone")
            << QStringList{"re:(["} << "([" << QString() << false;
    }

    void exclusions()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, title);
        QFETCH(QString, windowClass);
        QFETCH(bool, excluded);
        QCOMPARE(Capture::Exclusions(entries).matches(title, windowClass), excluded);
    }

    // No grab at all while a private window is in front, and the tray says why nothing is
    // taken; a failure shows in the tray with its reason until a capture is stored again.
    void trayTellsWhetherCapturesAreTaken()
    {
        WindowFixture f(testDesktop());
        auto *tray = f.window->findChild<QSystemTrayIcon *>();
        QVERIFY(tray);
        const QImage normal = tray->icon().pixmap(22, 22).toImage();
        QCOMPARE(tray->toolTip().split(QLatin1Char('\n')).value(1),
                 QStringLiteral("Capturing screenshots"));
        const auto iconChanged = [&] { return tray->icon().pixmap(22, 22).toImage() != normal; };

        f.ws->frontWindow = 77;
        f.ws->titles[77] = QStringLiteral("KeePassXC - secrets");
        const int grabs = f.ws->grabCount, rows = WindowFixture::rows();
        f.capture();
        QCOMPARE(f.ws->grabCount, grabs);
        QCOMPARE(WindowFixture::rows(), rows);
        QCOMPARE(f.status(), QStringLiteral("Not captured: a private window is in front"));
        QVERIFY(tray->toolTip().contains(QStringLiteral("a private window is in front")));
        QVERIFY(iconChanged());

        f.ws->frontWindow = 78;
        f.ws->titles[78] = QStringLiteral("notes.txt - Editor");
        f.capture();
        QCOMPARE(WindowFixture::rows(), rows + 1);
        QCOMPARE(WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE window_name = "
                                     "'notes.txt - Editor'"),
                 1);
        QCOMPARE(tray->toolTip().split(QLatin1Char('\n')).value(1),
                 QStringLiteral("Capturing screenshots"));
        QVERIFY(!iconChanged());

        f.child<QAction>("actionCapture")->setChecked(false);
        QCOMPARE(tray->toolTip().split(QLatin1Char('\n')).value(1),
                 QStringLiteral("Capturing is paused"));
        QVERIFY(iconChanged());
        f.child<QAction>("actionCapture")->setChecked(true);
        QVERIFY(!iconChanged());

        f.ws->desktop = QImage(); // the grab fails
        f.capture();
        QVERIFY2(
            tray->toolTip().contains(QStringLiteral("Screenshots are failing\nLast failure at")),
            qPrintable(tray->toolTip()));
        QVERIFY(tray->toolTip().contains(QStringLiteral("could not be grabbed")));
        QVERIFY(iconChanged());
        f.ws->desktop = testDesktop();
        f.capture();
        QVERIFY(tray->toolTip().contains(QStringLiteral("Capturing screenshots\nLast failure at")));
        QVERIFY(!iconChanged());
    }

    // The same pixels: a row of its own time and title on the last files. One pixel
    // changed, as a typed letter does: new files. Deleting a repeat keeps the files the
    // others show; deleting the last of them removes them.
    void unchangedScreenRepeatsTheFiles()
    {
        WindowFixture f(testDesktop());
        f.ws->frontWindow = 5;
        for (const char *title : {"Reading", "Still reading"}) {
            f.ws->titles[5] = QString::fromLatin1(title);
            f.capture();
        }
        QCOMPARE(WindowFixture::rows(), 3);
        QCOMPARE(filesIn(screenshotDir()).size(), 1);
        QCOMPARE(filesIn(thumbnailDir()).size(), 1);
        QCOMPARE(WindowFixture::rows("SELECT Count(DISTINCT filename) FROM screenshots"), 1);
        QCOMPARE(WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE window_name = "
                                     "'Still reading'"),
                 1);

        f.ws->desktop.setPixel(400, 300, qRgb(0, 0, 0));
        f.capture();
        QCOMPARE(filesIn(screenshotDir()).size(), 2);

        // The three rows that share one pair of files, deleted one by one.
        auto *list = f.child<QListWidget>("listView");
        const QString shared = list->item(1)->data(Gallery::FileRole).toString();
        for (int left = 3; left > 0; --left) {
            list->setCurrentRow(1);
            QCOMPARE(list->currentItem()->data(Gallery::FileRole).toString(), shared);
            Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
            f.trigger("actionImageDelete");
            QCOMPARE(QFile::exists(shared), left > 1);
        }
        QCOMPARE(WindowFixture::rows(), 1);
        QCOMPARE(filesIn(screenshotDir()).size(), 1);
        QCOMPARE(filesIn(thumbnailDir()).size(), 1);
    }

    // Blurred before it is encoded: the layout is there, the text's edges are not.
    void blurHidesTheText()
    {
        const auto sharpness = [](const QImage &image, const QRect &area) {
            qint64 sum = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x < area.right(); ++x)
                    sum += qAbs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y)));
            }
            return sum;
        };
        QImage desktop = testDesktop();
        {
            QPainter painter(&desktop);
            QFont font = painter.font();
            font.setPixelSize(14);
            painter.setFont(font);
            for (int line = 0; line < 6; ++line)
                painter.drawText(QPoint(340, 30 + line * 20),
                                 QStringLiteral("Account 12345678 balance"));
        }
        QImage shots[2];
        for (const bool blur : {false, true}) {
            Prefs::store().setValue(QLatin1String(Prefs::BlurScreenshots), blur);
            WindowFixture f(desktop);
            QVERIFY(shots[blur].load(storedFiles().constLast().constFirst()));
        }
        const QRect text(340, 15, 280, 120);
        const qint64 plain = sharpness(shots[0], text), blurred = sharpness(shots[1], text);
        QVERIFY2(blurred * 5 < plain,
                 qPrintable(QStringLiteral("%1 vs %2").arg(blurred).arg(plain)));
        // The blue window is still where it was.
        QVERIFY(QColor(shots[1].pixel(160, 90)).blue() > 200);
        QVERIFY(QColor(shots[1].pixel(480, 300)).red() > 200);
    }

    // The space in use, the week's average and when the budget is reached: in Preferences
    // and in the status bar's tool tip, as the user asks for them.
    void usageLineShowsWhereTheUserLooks()
    {
        WindowFixture f(testDesktop());
        f.shoot();
        // The housekeeper counts a capture's files on its own thread once it is stored.
        qint64 onDisk = 0;
        for (const QString &dir : {screenshotDir(), thumbnailDir()}) {
            for (const QString &name : filesIn(dir))
                onDisk += QFileInfo(dir + name).size();
        }
        QTRY_COMPARE(f.context->diskBudget()->total(), onDisk);
        QString shown, changed;
        bool fits = false, fitsChanged = false;
        answerNextDialog<Settings>([&](Settings &dialog) {
            auto *line = dialog.findChild<QLabel *>("storageUsage");
            // Drawn whole, and with no room around it: the height its text takes at its
            // width, as a label that never had another text answers it.
            const auto drawnWhole = [line] {
                QCoreApplication::processEvents();
                QLabel probe(line->text());
                probe.setWordWrap(true);
                probe.setFont(line->font());
                return line->height() == probe.heightForWidth(line->width());
            };
            shown = line->text();
            fits = drawnWhole();
            // Down to the smallest step: the line follows before OK.
            auto *budget = dialog.findChild<QDoubleSpinBox *>("storageLimit");
            budget->setValue(budget->minimum());
            changed = line->text();
            fitsChanged = drawnWhole();
        });
        f.trigger("actionPreferences");
        QVERIFY2(shown.contains(QStringLiteral(" of 10.0 GB in use, ")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("the budget lasts more than ten years")),
                 qPrintable(shown));
        // Screenshots from the first one on: not an average over days before there were any.
        QVERIFY2(shown.contains(QStringLiteral(" today; ")) && !shown.contains("over the last"),
                 qPrintable(shown));
        QVERIFY(fits);
        QVERIFY2(changed.contains(QStringLiteral(" of 102.0 MB in use, ")), qPrintable(changed));
        QVERIFY(fitsChanged);
        QCOMPARE(Prefs::readInt(Prefs::StorageLimitMb, Prefs::StorageLimitMbDefault),
                 Prefs::StorageLimitMbDefault); // cancelled

        QStatusBar *bar = f.window->statusBar();
        QHelpEvent ask(QEvent::ToolTip, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bar, &ask);
        QCOMPARE(bar->toolTip(), shown);
    }

    void ownWindowsInFrontSkip()
    {
        WindowFixture f(testDesktop());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QDialog question(f.window.get());
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        const int before = WindowFixture::rows();
        for (const WId ours : {f.window->winId(), question.winId()}) {
            f.ws->frontWindow = ours;
            f.capture();
            QCOMPARE(WindowFixture::rows(), before);
        }
        f.ws->frontWindow = question.winId() + f.window->winId(); // anything else
        f.capture();
        QCOMPARE(WindowFixture::rows(), before + 1);
    }

    void capturesAreStoredLaterInOrder()
    {
        WindowFixture f(testDesktop());
        QCOMPARE(WindowFixture::rows(), 1);
        // Five in a row, most of them in one millisecond.
        for (int i = 0; i < 5; ++i) {
            f.changeScreen();
            f.context->capture().shoot();
        }
        // The window went on at once: the rows and the strip's items come from its event
        // loop.
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 1);
        QVERIFY(f.context->capture().inFlight() > 0);
        f.settle();
        QCOMPARE(WindowFixture::rows(), 6);

        // Stored one after the other: rows, file names and gallery items in capture order.
        const QList<QStringList> rows = storedFiles();
        qint64 previous = 0;
        for (const QStringList &files : rows) {
            const qint64 ms = QFileInfo(files[0]).fileName().section('-', 0, 0).toLongLong();
            QVERIFY2(ms > previous, qPrintable(files[0]));
            previous = ms;
            QVERIFY(QFile::exists(files[0]));
            QVERIFY(QFile::exists(files[1]));
        }
        QCOMPARE(list->count(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(list->item(i)->data(Gallery::FileRole).toString(), rows[5 - i][0]);
    }

    void quitStoresTheCaptureOnItsWay()
    {
        WindowFixture f(testDesktop());
        f.context->capture().shoot();
        f.trigger("actionExit");
        QVERIFY(!QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
                     .isOpen());
        const QList<QStringList> rows = storedFiles();
        QCOMPARE(rows.size(), 2);
        QVERIFY(QFile::exists(rows[1][0]));
        QVERIFY(QFile::exists(rows[1][1]));
        QCOMPARE(f.status(), QStringLiteral("Screenshot saved."));
    }

    void destroyedWithTheCaptureOnItsWay_data()
    {
        QTest::addColumn<bool>("databaseOpen");
        QTest::addRow("database open: it gets its row") << true;
        QTest::addRow("database closed: its files go") << false;
    }

    // The window goes while the worker may still be encoding: no crash, and no row
    // without its files nor files without their row.
    void destroyedWithTheCaptureOnItsWay()
    {
        QFETCH(bool, databaseOpen);
        WindowFixture f(testDesktop());
        if (!databaseOpen)
            QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        f.changeScreen();
        f.context->capture().shoot();
        f.window.reset();
        f.context.reset();

        const QList<QStringList> rows = storedFiles();
        QCOMPARE(rows.size(), databaseOpen ? 2 : 1);
        for (const QStringList &files : rows) {
            QVERIFY(QFile::exists(files[0]));
            QVERIFY(QFile::exists(files[1]));
        }
        QCOMPARE(filesIn(screenshotDir()).size(), rows.size());
        QCOMPARE(filesIn(thumbnailDir()).size(), rows.size());
    }

    // A database put back from a backup lacks the newest rows; their pictures are the
    // user's still, and come back into the strip at the next start.
    void restoredOlderDatabaseKeepsNewerScreenshots()
    {
        WindowFixture f(testDesktop());
        f.shoot();
        f.shoot();
        QSqlQuery newest(QStringLiteral("SELECT filename, thumbnail_filename FROM screenshots "
                                        "WHERE sid > 1 ORDER BY sid"));
        QStringList files;
        while (newest.next())
            files << newest.value(0).toString() << newest.value(1).toString();
        QCOMPARE(files.size(), 4);
        QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM screenshots WHERE sid > 1")));

        f.restart();
        for (int i = 0; i < files.size(); i += 2) {
            QVERIFY2(QFile::exists(files[i]) && QFile::exists(files[i + 1]), qPrintable(files[i]));
            QSqlQuery row;
            row.prepare(QStringLiteral("SELECT window_name, date_created, thumbnail_filename "
                                       "FROM screenshots WHERE filename = :f"));
            row.bindValue(QStringLiteral(":f"), files[i]);
            QVERIFY(row.exec() && row.next());
            QCOMPARE(row.value(0).toString(), QString());
            const qint64 ms = QFileInfo(files[i]).fileName().section('-', 0, 0).toLongLong();
            QCOMPARE(row.value(1).toLongLong(), ms / 1000);
            QCOMPARE(row.value(2).toString(), files[i + 1]);
        }
        QCOMPARE(WindowFixture::rows(), 4); // and the capture at this start
    }

    void switchOffChangesNothing()
    {
        WindowFixture f(testDesktop());
        auto *calendar = f.child<QCalendarWidget>("calendarWidget");
        calendar->setMaximumDate(QDate(2020, 1, 1));
        auto *capture = f.child<QAction>("actionCapture");
        capture->setChecked(false);
        QCOMPARE(capture->iconText(), QStringLiteral("Enable"));
        const int before = WindowFixture::rows();
        f.capture();
        QCOMPARE(WindowFixture::rows(), before);
        QCOMPARE(calendar->maximumDate(), QDate(2020, 1, 1));
        capture->setChecked(true);
        QCOMPARE(capture->iconText(), QStringLiteral("Enabled"));
    }
};

TOLVY_TEST_MAIN(TestCapture, QApplication)
#include "tst_capture.moc"
