#include "gallery/galleryitem.h"
#include "gallery/screenshotlist.h"
#include "gallery/thumbnailicon.h"
#include "shown.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QListWidget>
#include <QLocale>
#include <QPixmapCache>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QToolButton>

namespace {
QString sidAt(QListWidget *list, int row)
{
    return list->item(row) ? list->item(row)->data(Gallery::SidRole).toString() : QString();
}
} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void captions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // 1400000000 is Tue May 13 2014 16:53:20 UTC; the tests run in UTC.
        const QString time = QStringLiteral("\nTue May 13, 2014 16:53:20");
        QTest::addRow("spaces trimmed") << "  Terminal \t"
                                        << "Terminal ..." + time;
        QTest::addRow("cut at 20") << "0123456789abcdefghijKLMNOPQRST"
                                   << "0123456789abcdefghij ..." + time;
        QTest::addRow("exactly 20") << "0123456789abcdefghij"
                                    << "0123456789abcdefghij ..." + time;
        QTest::addRow("trimmed before cut") << "   0123456789abcdefghijXYZ"
                                            << "0123456789abcdefghij ..." + time;
        QTest::addRow("empty title") << ""
                                     << " ..." + time;
        QTest::addRow("not ASCII") << u"Ζωή – 🙂"_qs << u"Ζωή – 🙂 ..."_qs + time;
        QTest::addRow("emoji across the cut")
            << u"0123456789abcdefghi🙂 and more"_qs << "0123456789abcdefghi ..." + time;
        QTest::addRow("emoji sequence across the cut")
            << u"0123456789abcdefg👍🏽 and more"_qs << "0123456789abcdefg ..." + time;
        QTest::addRow("right-to-left") << u"שלום עולם"_qs << u"שלום עולם ..."_qs + time;
        // A title cannot add a line with a time of its own, nor turn the real one around.
        QTest::addRow("line breaks") << "Invoice\nMon Jan 1, 2001\r\n"
                                     << "Invoice Mon Jan 1, 2 ..." + time;
        QTest::addRow("bidirectional controls")
            << u"abc\u202edef\u2066\u2069"_qs << "abcdef ..." + time;
    }

    void captions()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(Gallery::caption(title, 1400000000), expected);

        Gallery::Screenshot shot{7, title, "/x/f.jpg", "/x/t.jpg", 1400000000};
        std::unique_ptr<QListWidgetItem> item(Gallery::makeItem(shot, true));
        QCOMPARE(item->text(), expected);
        const QString tip = shownText(item->toolTip());
        QVERIFY(tip.endsWith(" - " + Gallery::timeText(1400000000)));
        QCOMPARE(tip.count(QLatin1Char('\n')), 1); // the one before the time
        QCOMPARE(item->data(Qt::UserRole).toString(), QStringLiteral("7"));
        QCOMPARE(item->data(Qt::UserRole + 1).toString(), QStringLiteral("/x/f.jpg"));
        QCOMPARE(item->data(Qt::UserRole + 2).toString(), QStringLiteral("/x/t.jpg"));
        QCOMPARE(item->data(Qt::UserRole + 3).toString(), title);
        std::unique_ptr<QListWidgetItem> listed(Gallery::makeItem(shot, false));
        QCOMPARE(shownText(listed->toolTip()), shownText(title, Qt::PlainText));
    }

    void nextPage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("secondPage");
        QTest::addRow("1000 rows: one page") << 1000 << -1;
        QTest::addRow("1001 rows: one more") << 1001 << 1;
    }

    void nextPage()
    {
        QFETCH(int, rows);
        QFETCH(int, secondPage);
        WindowFixture f;
        WindowFixture::addRows(rows, 1600000000);
        f.child<QToolButton>("toolButton")->click();
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 1000);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(sidAt(list, 0), QString::number(rows)); // newest first

        auto *next = f.child<QAction>("actionNextPage");
        QCOMPARE(next->isEnabled(), secondPage > 0); // none on the last page
        f.trigger("actionNextPage");
        if (secondPage < 0) {
            QCOMPARE(list->count(), 1000);
            QVERIFY(!f.child<QAction>("actionPrevPage")->isEnabled());
        } else {
            QCOMPARE(list->count(), secondPage);
            QCOMPARE(sidAt(list, 0), QStringLiteral("1"));
            QVERIFY(f.child<QAction>("actionPrevPage")->isEnabled());
            QVERIFY(!next->isEnabled());
        }
    }

    void prevPageDisablesOnlyOnTheSecondPress()
    {
        WindowFixture f;
        WindowFixture::addRows(1001, 1600000000);
        f.trigger("actionReload"); // the rows came in behind the window's back
        auto *list = f.child<QListWidget>("listView");
        auto *prev = f.child<QAction>("actionPrevPage");
        f.trigger("actionNextPage");
        QCOMPARE(list->count(), 1);

        prev->trigger();
        QCOMPARE(list->count(), 1000);
        QVERIFY(prev->isEnabled());

        list->clear(); // shows whether the next press loads anything
        prev->trigger();
        QCOMPARE(list->count(), 0);
        QVERIFY(!prev->isEnabled());
    }

    void dayRangeExcludesItsBounds()
    {
        WindowFixture f;
        const QDate day(2026, 3, 10);
        const qint64 midnight = day.startOfDay().toSecsSinceEpoch();
        const qint64 next = midnight + 86400;
        for (qint64 t : {midnight - 1, midnight, midnight + 1, next - 1, next, next + 1})
            WindowFixture::addRows(1, t, QString::number(t));
        auto *tabs = f.child<QTabWidget>("tabWidget");
        tabs->addTab(new QWidget, QStringLiteral("other"));
        tabs->setCurrentIndex(1);

        QMetaObject::invokeMethod(f.window.get(), "changeDateRange", Q_ARG(QDate, day));
        auto *list = f.child<QListWidget>("listView");
        QStringList titles;
        for (int i = 0; i < list->count(); ++i)
            titles << list->item(i)->data(Gallery::WindowNameRole).toString();
        QCOMPARE(titles, QStringList({QString::number(next - 1), QString::number(midnight + 1)}));
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void rangeLeavesThePageCounter()
    {
        WindowFixture f;
        WindowFixture::addRows(2500, 1600000000);
        f.trigger("actionReload"); // the rows came in behind the window's back
        f.trigger("actionNextPage");
        f.trigger("actionNextPage"); // page 2: 500 items
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 500);

        QMetaObject::invokeMethod(f.window.get(), "changeDateRange",
                                  Q_ARG(QDate, QDate(2001, 1, 1)));
        QCOMPARE(list->count(), 0); // an empty day clears the list
        QCOMPARE(list->currentRow(), -1);

        f.trigger("actionReload");
        QCOMPARE(list->count(), 500);
        QCOMPARE(sidAt(list, 0), QStringLiteral("500"));
    }

    void newCaptureGoesOnTopOfAnyList()
    {
        QImage desktop(320, 200, QImage::Format_RGB32);
        desktop.fill(Qt::darkGreen);
        WindowFixture f(desktop);
        QCOMPARE(WindowFixture::rows(), 1); // the capture at start
        WindowFixture::addRows(5, 1000000000, QStringLiteral("old"));
        QMetaObject::invokeMethod(f.window.get(), "changeDateRange",
                                  Q_ARG(QDate, QDateTime::fromSecsSinceEpoch(1000000000).date()));
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 5);
        list->setCurrentRow(2);
        const QString selected = sidAt(list, 2);

        f.ws->titles.insert(0, QStringLiteral("New one"));
        f.invoke("shootScreen");
        QCOMPARE(list->count(), 6);
        QCOMPARE(sidAt(list, 0), QStringLiteral("7"));
        QVERIFY(shownText(list->item(0)->toolTip()).startsWith(QStringLiteral("New one - \n")));
        QCOMPARE(sidAt(list, list->currentRow()), selected); // the selection stays put
    }

    void titlesAreStoredAndShownExactly_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addRow("quotes") << R"(It's "quoted" `twice`\)";
        QTest::addRow("SQL") << "x'); DROP TABLE screenshots; --";
        QTest::addRow("10,000 characters") << QString(u"Zoë 🙂 — שלום "_qs).repeated(800);
        QTest::addRow("emoji") << u"👩‍👩‍👧 🇩🇪 🙂"_qs;
        QTest::addRow("right-to-left") << u"مرحبا بالعالم — שלום"_qs;
        QTest::addRow("controls") << u"one\ntwo\u202eowt\u0000end"_qs;
    }

    void titlesAreStoredAndShownExactly()
    {
        QFETCH(QString, title);
        QImage desktop(64, 48, QImage::Format_RGB32);
        desktop.fill(Qt::darkBlue);
        WindowFixture f; // nothing captured at the start: this is the only row
        const int tables =
            WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE type = "
                                               "'table' AND name <> 'sqlite_sequence'"));
        f.ws->desktop = desktop;
        f.ws->titles.insert(0, title);
        f.invoke("shootScreen");
        QCOMPARE(f.status(), QStringLiteral("Screenshot saved."));

        QSqlQuery stored(QStringLiteral("SELECT window_name FROM screenshots ORDER BY sid"));
        QStringList names;
        while (stored.next())
            names << stored.value(0).toString();
        QCOMPARE(names, QStringList{title});
        // No statement was changed by the text: the same tables.
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE type "
                                                    "= 'table' AND name <> 'sqlite_sequence'")),
                 tables);

        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->item(0)->data(Gallery::WindowNameRole).toString(), title);
        // Its caption is two lines whatever the title: the title's start, then the time.
        const QString caption = list->item(0)->text();
        QCOMPARE(caption.count(QLatin1Char('\n')), 1);
        QVERIFY(caption.section(QLatin1Char('\n'), 0, 0).size() <= 24);
        f.trigger("actionReload");
        QCOMPARE(shownText(list->item(0)->toolTip()), shownText(title, Qt::PlainText));
        QCOMPARE(list->item(0)->data(Gallery::WindowNameRole).toString(), title);
    }

    void stripKeepsOnePageAsCapturesArrive()
    {
        QImage desktop(64, 48, QImage::Format_RGB32);
        desktop.fill(Qt::darkCyan);
        WindowFixture f(desktop);
        WindowFixture::addRows(1200, 1000000000);
        f.trigger("actionReload");
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 1000);
        list->setCurrentRow(999); // the user looks at the oldest one shown
        const QString looked = sidAt(list, 999);
        const QString secondOldest = sidAt(list, 998);
        for (int i = 0; i < 3; ++i)
            f.invoke("shootScreen");
        QCOMPARE(list->count(), 1000);
        QCOMPARE(sidAt(list, 0), QStringLiteral("1204"));
        QCOMPARE(sidAt(list, list->currentRow()), looked);
        for (int row = 0; row < list->count(); ++row)
            QVERIFY(sidAt(list, row) != secondOldest);
    }

    void thumbnailIconsDrawTheirFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("1-t-screenshot.jpg"));
        QImage thumbnail(178, 100, QImage::Format_RGB32);
        thumbnail.fill(Qt::red);
        QVERIFY(thumbnail.save(path, "jpg"));

        const QIcon icon = Gallery::thumbnailIcon(path);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.actualSize(QSize(400, 400)), QSize(178, 100));
        QCOMPARE(icon.actualSize(QSize(89, 89)), QSize(89, 50));
        for (int pass = 0; pass < 2; ++pass) {
            const QImage drawn = icon.pixmap(QSize(89, 50)).toImage();
            QCOMPARE(drawn.size(), QSize(89, 50));
            QVERIFY(qAbs(drawn.pixelColor(40, 25).red() - 255) < 8);
            QVERIFY(drawn.pixelColor(40, 25).green() < 8);
            QPixmapCache::clear(); // and it is read again when the cache let it go
        }
        QVERIFY(Gallery::thumbnailIcon(dir.filePath(QStringLiteral("missing.jpg"))).isNull());
    }

    void missingRowAddsNothing()
    {
        WindowFixture f;
        QListWidget list;
        Gallery::ScreenshotList strip(&list);
        QVERIFY(!strip.addOnTop(4242));
        QCOMPARE(list.count(), 0);
    }

    // The strip's tab says which filter is on; the whole collection has none.
    void tabNamesTheFilter()
    {
        WindowFixture f;
        auto *tabs = f.child<QTabWidget>("tabWidget");
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots"));
        const QDate day(2026, 12, 18);
        QMetaObject::invokeMethod(f.window.get(), "changeDateRange", Q_ARG(QDate, day));
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots \u2014 ") +
                                       QLocale().toString(day, QStringLiteral("ddd d MMM")));
        f.child<QToolButton>("toolButton")->click(); // Reset
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots"));
    }

    // Days with screenshots show in bold, in the month shown and in the next one chosen,
    // and today once a capture is stored.
    void calendarMarksDaysWithScreenshots()
    {
        QImage desktop(64, 40, QImage::Format_RGB32);
        desktop.fill(Qt::red);
        WindowFixture f(desktop);
        const QDate march(2025, 3, 10), april(2025, 4, 2);
        for (const QDate &day : {march, april})
            WindowFixture::addRows(2, QDateTime(day, QTime(12, 0)).toSecsSinceEpoch());
        auto *calendar = f.child<QCalendarWidget>("calendarWidget");
        auto bold = [&](const QDate &day) {
            return calendar->dateTextFormat(day).fontWeight() == QFont::Bold;
        };
        QVERIFY(bold(QDate::currentDate())); // the capture at start
        calendar->setCurrentPage(2025, 3);
        QVERIFY(bold(march));
        QVERIFY(!bold(march.addDays(1)));
        calendar->setCurrentPage(2025, 4);
        QVERIFY(bold(april));
        QVERIFY(!bold(april.addDays(-1)));
    }
};

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC");
    useTestProfile();
    QApplication app(argc, argv);
    TestGallery test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gallery.moc"
