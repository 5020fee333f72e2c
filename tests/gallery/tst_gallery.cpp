#include "gallery/galleryitem.h"
#include "gallery/screenshotlist.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QListWidget>
#include <QLocale>
#include <QTabWidget>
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
    }

    void captions()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(Gallery::caption(title, 1400000000), expected);

        Gallery::Screenshot shot{7, title, "/x/f.jpg", "/x/t.jpg", 1400000000};
        std::unique_ptr<QListWidgetItem> item(Gallery::makeItem(shot, true));
        QCOMPARE(item->text(), expected);
        QCOMPARE(item->toolTip(), title + " - " + Gallery::timeText(1400000000));
        QCOMPARE(item->data(Qt::UserRole).toString(), QStringLiteral("7"));
        QCOMPARE(item->data(Qt::UserRole + 1).toString(), QStringLiteral("/x/f.jpg"));
        QCOMPARE(item->data(Qt::UserRole + 2).toString(), QStringLiteral("/x/t.jpg"));
        QCOMPARE(item->data(Qt::UserRole + 3).toString(), title);
        std::unique_ptr<QListWidgetItem> listed(Gallery::makeItem(shot, false));
        QCOMPARE(listed->toolTip(), title);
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

        f.trigger("actionNextPage");
        if (secondPage < 0) {
            QCOMPARE(list->count(), 1000);
            QVERIFY(!f.child<QAction>("actionPrevPage")->isEnabled());
        } else {
            QCOMPARE(list->count(), secondPage);
            QCOMPARE(sidAt(list, 0), QStringLiteral("1"));
            QVERIFY(f.child<QAction>("actionPrevPage")->isEnabled());
        }
    }

    void prevPageDisablesOnlyOnTheSecondPress()
    {
        WindowFixture f;
        WindowFixture::addRows(1001, 1600000000);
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
        QVERIFY(list->item(0)->toolTip().startsWith(QStringLiteral("New one - \n")));
        QCOMPARE(sidAt(list, list->currentRow()), selected); // the selection stays put
    }

    void missingRowAddsNothing()
    {
        WindowFixture f;
        QListWidget list;
        Gallery::ScreenshotList strip(&list);
        QVERIFY(!strip.addOnTop(4242));
        QCOMPARE(list.count(), 0);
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
