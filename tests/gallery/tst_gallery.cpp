#include "shown.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "ui/gallery/gallerycontroller.h"
#include "ui/gallery/galleryitem.h"
#include "ui/gallery/screenshotlist.h"
#include "ui/gallery/thumbnailicon.h"
#include "windowfixture.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QDateTime>
#include <QListWidget>
#include <QLocale>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

#include <utility>

namespace {
QString sidAt(QListWidget *list, int row)
{
    return list->item(row) ? list->item(row)->data(Gallery::SidRole).toString() : QString();
}

// The titles the strip shows, in its order.
QStringList titles(QListWidget *list)
{
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->data(Gallery::WindowNameRole).toString();
    return shown;
}

// Clicks day in the calendar as the user does, on its month's page; false when its cell
// is not to be found. The month's first day is the first cell that reads "1", the days
// before it belong to the month before.
bool clickDay(QCalendarWidget *calendar, const QDate &day)
{
    calendar->setCurrentPage(day.year(), day.month());
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return false;
    const QAbstractItemModel *model = view->model();
    int dayOfMonth = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            if (dayOfMonth == 0 && model->data(cell).toString() != QLatin1String("1"))
                continue;
            if (++dayOfMonth == day.day()) {
                const QRect rect = view->visualRect(cell);
                if (!view->viewport()->rect().contains(rect.center()))
                    return false;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
                return true;
            }
        }
    }
    return false;
}

// Titles short and long, and none.
QString titleOf(int capture)
{
    const char *titles[] = {"Work terminal", "Invoice 2026-12 for the client - LibreOffice Writer",
                            "Inbox (3) - Mail", ""};
    return QString::fromUtf8(titles[capture % 4]);
}

// What the strip's delegate hands the style to draw for an item.
class ShownCaption : public Gallery::StripDelegate
{
public:
    QString operator()(const QListWidget *list, int row) const
    {
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.widget = list;
        option.decorationSize = list->iconSize();
        option.decorationPosition = QStyleOptionViewItem::Top;
        initStyleOption(&option, list->model()->index(row, 0));
        return option.text;
    }
};

// Ten minutes apart, a page spans days of every name: times of different widths.
constexpr qint64 CaptureStep = 600;

// n captures CaptureStep apart, newest last, each a 64 KiB image and a thumbnail that is a
// real picture, in the window's own folders: what a day of captures leaves.
void writeCaptures(int n, qint64 first)
{
    QImage picture(160, 90, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    }
    QByteArray thumbnail;
    QBuffer buffer(&thumbnail);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "jpg", 95));
    const QByteArray image(64 * 1024, 'x');
    const QString data = Storage::dataDirPath();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO screenshots (window_id, window_name, "
                                 "thumbnail_filename, filename, date_created, date_modified, "
                                 "size) VALUES ('1', :name, :thumb, :file, :date, :date, :size)"));
    for (int i = 0; i < n; ++i) {
        const qint64 ms = (first + i * CaptureStep) * 1000;
        const QString file =
            Storage::subDirPath(data, "screenshots") + Storage::screenshotFileName(ms);
        const QString thumb =
            Storage::subDirPath(data, "thumbnails") + Storage::thumbnailFileName(ms);
        for (const auto &[path, bytes] : {std::pair{file, image}, std::pair{thumb, thumbnail}}) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }
        query.bindValue(QStringLiteral(":name"), titleOf(i));
        query.bindValue(QStringLiteral(":thumb"), thumb);
        query.bindValue(QStringLiteral(":file"), file);
        query.bindValue(QStringLiteral(":date"), first + i * CaptureStep);
        query.bindValue(QStringLiteral(":size"), image.size() + thumbnail.size());
        QVERIFY(query.exec());
    }
    QVERIFY(db.commit());
}

// The rects the strip draws its items in, once its batched layout has reached the last.
QList<QRect> itemRects(QListWidget *list)
{
    QList<QRect> rects;
    if (list->count() == 0 || !QTest::qWaitFor([&] {
            return list->visualItemRect(list->item(list->count() - 1)).isValid();
        }))
        return rects;
    for (int row = 0; row < list->count(); ++row)
        rects << list->visualItemRect(list->item(row));
    return rects;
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
        // 1400000000 is Tue May 13 2014 16:53:20 UTC; the tests run in UTC, in the C locale,
        // whose short date is "13 May 2014".
        const QString time = QStringLiteral("\n13 May 2014 16:53:20");
        QTest::addRow("spaces trimmed") << "  Terminal \t"
                                        << "Terminal" + time;
        QTest::addRow("long title whole") << "0123456789abcdefghijKLMNOPQRST"
                                          << "0123456789abcdefghijKLMNOPQRST" + time;
        QTest::addRow("empty title") << "" << time;
        QTest::addRow("not ASCII") << u"Ζωή – 🙂"_qs << u"Ζωή – 🙂"_qs + time;
        QTest::addRow("right-to-left") << u"שלום עולם"_qs << u"שלום עולם"_qs + time;
        // A title cannot add a line with a time of its own, nor turn the real one around.
        QTest::addRow("line breaks") << "Invoice\nMon Jan 1, 2001\r\n"
                                     << "Invoice Mon Jan 1, 2001" + time;
        QTest::addRow("bidirectional controls")
            << u"abc\u202edef\u2066\u2069"_qs << "abcdef" + time;
    }

    // The strip cuts a title only where it does not fit, and never the time.
    void fittedCaptions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::addRow("short") << "Terminal" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("long") << "Invoice 2026-12 for the client - LibreOffice Writer" << true;
        QTest::addRow("emoji")
            << u"Chat 🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂 and more"_qs
            << true;
    }

    void fittedCaptions()
    {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        const QFontMetrics metrics(QApplication::font());
        const int width = 160;
        const QString time = Gallery::timeText(1400000000);
        const QString fitted =
            Gallery::fittedCaption(Gallery::caption(title, 1400000000), metrics, width);
        QVERIFY2(fitted.endsWith(time), qPrintable(fitted));
        const QString shown = fitted.chopped(time.size());
        // A title may use the width of a wider time.
        const int room = qMax(width, metrics.horizontalAdvance(time.mid(1)));
        QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(shown));
        QCOMPARE(shown == title, !cut);
        QVERIFY(!shown.contains(QStringLiteral("...")));
        if (cut) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(title.startsWith(shown.chopped(1)));
        }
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

    // A click on a day in the calendar shows that day, its midnights excluded, in front.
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
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

        QVERIFY(clickDay(f.child<QCalendarWidget>("calendarWidget"), day));
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(titles(list),
                 QStringList({QString::number(next - 1), QString::number(midnight + 1)}));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots \u2014 ") +
                                       QLocale().toString(day, QStringLiteral("ddd d MMM")));
    }

    // A range of the project tree reaches back from the program's clock, both ends
    // excluded: ten days behind the real time, what the real time says is left out.
    void rangeReachesBackFromTheClock()
    {
        WindowFixture f;
        f.clock.stepWallSecs(-10 * 86400);
        const qint64 now = f.clock.wallMSecs() / 1000;
        const qint64 span = 86400;
        for (qint64 t : {now - span - 1, now - span, now - span + 1, now - 1, now, now + 1})
            WindowFixture::addRows(1, t, QString::number(t));
        WindowFixture::addRows(1, QDateTime::currentSecsSinceEpoch() - 1, QStringLiteral("real"));
        auto *tabs = f.child<QTabWidget>("tabWidget");
        tabs->addTab(new QWidget, QStringLiteral("other"));
        tabs->setCurrentIndex(1);

        f.window->gallery().showRange(span, QStringLiteral("Past 24 Hours"));
        QCOMPARE(titles(f.child<QListWidget>("listView")),
                 QStringList({QString::number(now - 1), QString::number(now - span + 1)}));
        QCOMPARE(f.child<QAction>("actionPages")->text(), QStringLiteral("1 / 2"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots \u2014 Past 24 Hours"));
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

        f.window->gallery().showDay(QDate(2001, 1, 1));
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
        f.window->gallery().showDay(QDateTime::fromSecsSinceEpoch(1000000000).date());
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 5);
        list->setCurrentRow(2);
        const QString selected = sidAt(list, 2);

        f.ws->titles.insert(0, QStringLiteral("New one"));
        f.capture();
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
        f.capture();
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
        // Its caption is two lines whatever the title: as much of the title as fits, then
        // the time.
        const QString caption = list->item(0)->text();
        QCOMPARE(caption.count(QLatin1Char('\n')), 1);
        const QFontMetrics metrics(list->font());
        const QString drawn = Gallery::fittedCaption(caption, metrics, list->iconSize().width());
        QCOMPARE(drawn.count(QLatin1Char('\n')), 1);
        QVERIFY(metrics.horizontalAdvance(drawn.section(QLatin1Char('\n'), 0, 0)) <=
                list->iconSize().width());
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
            f.capture();
        QCOMPARE(list->count(), 1000);
        QCOMPARE(sidAt(list, 0), QStringLiteral("1204"));
        QCOMPARE(sidAt(list, list->currentRow()), looked);
        for (int row = 0; row < list->count(); ++row)
            QVERIFY(sidAt(list, row) != secondOldest);
    }

    // A capture moves what the strip shows along rather than drawing all of it again: what
    // is on the screen afterwards is what drawing the whole strip anew gives, at its start,
    // with an item selected, and scrolled along it.
    void capturesLeaveTheStripAsDrawingItAnewWould_data()
    {
        QTest::addColumn<int>("scrolledBy"); // items
        QTest::addColumn<int>("selected");   // row, or -1 for none
        QTest::addRow("at the start") << 0 << -1;
        QTest::addRow("an item selected") << 0 << 1;
        QTest::addRow("scrolled along, the selection out of view") << 4 << 0;
    }

    void capturesLeaveTheStripAsDrawingItAnewWould()
    {
        QFETCH(int, scrolledBy);
        QFETCH(int, selected);
        QImage desktop(64, 48, QImage::Format_RGB32);
        desktop.fill(Qt::darkMagenta);
        WindowFixture f(desktop);
        for (int i = 0; i < 30; ++i)
            WindowFixture::addRows(1, 1000000000 + i * 30, QStringLiteral("Row %1").arg(i));
        f.trigger("actionReload");
        auto *list = f.child<QListWidget>("listView");
        f.window->resize(1100, 700);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        list->setCurrentRow(selected);
        if (selected < 0)
            list->clearSelection();
        const int step =
            list->visualItemRect(list->item(1)).left() - list->visualItemRect(list->item(0)).left();
        QVERIFY(step > 0);
        list->horizontalScrollBar()->setValue(scrolledBy * step);
        QWidget *viewport = list->viewport();
        // What the window's system shows of the strip, once every paint asked for is done.
        const auto onScreen = [&] {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const QPoint at = viewport->mapTo(f.window.get(), QPoint(0, 0));
            return viewport->screen()
                ->grabWindow(f.window->winId(), at.x(), at.y(), viewport->width(),
                             viewport->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        onScreen();
        for (int i = 0; i < 3; ++i) {
            f.ws->titles.insert(0, QStringLiteral("Capture %1").arg(i));
            f.shoot();
            QCOMPARE(titles(list).first(), QStringLiteral("Capture %1").arg(i));
            const QImage moved = onScreen();
            QVERIFY(!moved.isNull());
            viewport->repaint();
            const QImage drawn = onScreen();
            QCOMPARE(moved.size(), drawn.size());
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (moved.pixel(x, y) != drawn.pixel(x, y)) {
                        QFAIL(qPrintable(QStringLiteral("capture %1: %2,%3 is %4 on the screen, "
                                                        "%5 drawn anew")
                                             .arg(i)
                                             .arg(x)
                                             .arg(y)
                                             .arg(moved.pixel(x, y), 8, 16)
                                             .arg(drawn.pixel(x, y), 8, 16)));
                    }
                }
            }
        }
    }

    // Past the budget the oldest items have lost their full-size images, then their
    // thumbnails too. Every page still draws each item whole: the picture or a
    // placeholder the size of one, and under it the title and the time.
    void everyPageDrawsWholeItemsPastTheBudget()
    {
        WindowFixture f;
        const qint64 first = 1797600000;
        writeCaptures(1100, first);
        Prefs::store().setValue(QLatin1String(Prefs::StorageLimitMb), 20);
        const auto unlimited =
            qScopeGuard([] { Prefs::store().remove(QLatin1String(Prefs::StorageLimitMb)); });
        f.restart(); // the budget is kept at the start
        QVERIFY(WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE filename = ''") > 800);
        const int thumbnails =
            WindowFixture::rows("SELECT Count(*) FROM screenshots WHERE thumbnail_filename <> ''");
        QVERIFY2(thumbnails > 100 && thumbnails < 1000, qPrintable(QString::number(thumbnails)));

        auto *list = f.child<QListWidget>("listView");
        f.window->bringToFront(); // as a start from the menu shows it
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const QFontMetrics metrics(list->font());
        const int labelLines = 2 * metrics.height();
        const ShownCaption shown;
        const int textMargin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        QSize itemSize;
        for (const int expected : {1000, 100}) {
            if (expected == 100)
                f.trigger("actionNextPage");
            QCOMPARE(list->count(), expected);
            const QList<QRect> rects = itemRects(list);
            QCOMPARE(rects.size(), expected);
            if (!itemSize.isValid())
                itemSize = rects.first().size();
            for (int row = 0; row < expected; ++row) {
                const QRect rect = rects.at(row);
                const QString where = QStringLiteral("page of %1, row %2: %3,%4 %5x%6")
                                          .arg(expected)
                                          .arg(row)
                                          .arg(rect.x())
                                          .arg(rect.y())
                                          .arg(rect.width())
                                          .arg(rect.height());
                QVERIFY2(rect.size() == itemSize, qPrintable(where));
                QVERIFY2(rect.height() >= list->iconSize().height() + labelLines,
                         qPrintable(where));
                // One row across the strip, nothing cut at its foot.
                QVERIFY2(rect.top() == rects.first().top(), qPrintable(where));
                QVERIFY2(rect.bottom() < list->viewport()->height(), qPrintable(where));
                const QListWidgetItem *item = list->item(row);
                QVERIFY2(!item->icon().isNull(), qPrintable(where));
                // The title as far as it fits, and the whole time under it.
                const int capture = 1099 - row - (expected == 100 ? 1000 : 0);
                const QStringList lines = shown(list, row).split(QChar::LineSeparator);
                QVERIFY2(lines.size() == 2, qPrintable(where + ": " + lines.join('|')));
                QCOMPARE(lines.at(1), Gallery::timeText(first + capture * CaptureStep).mid(1));
                const QString title = titleOf(capture);
                QVERIFY2(lines.at(0) == title || (lines.at(0).endsWith(QChar(0x2026)) &&
                                                  title.startsWith(lines.at(0).chopped(1))),
                         qPrintable(where + ": " + lines.at(0)));
                for (const QString &line : lines) {
                    QVERIFY2(metrics.horizontalAdvance(line) <= rect.width() - 2 * textMargin,
                             qPrintable(where + ": " + line));
                }
            }
        }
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
    }

    void missingRowAddsNothing()
    {
        WindowFixture f;
        QListWidget list;
        Gallery::ScreenshotList strip(&list);
        QVERIFY(!strip.addOnTop(4242));
        QCOMPARE(list.count(), 0);
    }

    // "Today" is the clock's day: it shows that day's screenshots and selects it in the
    // calendar; "Reset" shows the whole collection again.
    void todayIsTheClocksDay()
    {
        WindowFixture f;
        f.clock.stepWallSecs(-10 * 86400);
        const QDate today = QDateTime::fromMSecsSinceEpoch(f.clock.wallMSecs()).date();
        for (const QDate &day : {today.addDays(-1), today, today, today.addDays(1)}) {
            WindowFixture::addRows(1, QDateTime(day, QTime(12, 0)).toSecsSinceEpoch(),
                                   day.toString(Qt::ISODate));
        }
        auto *list = f.child<QListWidget>("listView");
        auto *calendar = f.child<QCalendarWidget>("calendarWidget");
        f.child<QToolButton>("calendarTodayBtn")->click();
        QCOMPARE(titles(list), QStringList(2, today.toString(Qt::ISODate)));
        QCOMPARE(calendar->selectedDate(), today);
        f.child<QToolButton>("toolButton")->click();
        QCOMPARE(list->count(), 4);
    }

    // The strip's tab says which filter is on; the whole collection has none.
    void tabNamesTheFilter()
    {
        WindowFixture f;
        auto *tabs = f.child<QTabWidget>("tabWidget");
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots"));
        const QDate day(2026, 12, 18);
        f.window->gallery().showDay(day);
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
