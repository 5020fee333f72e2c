#include "ui/gallery/gallerycontroller.h"
#include "ui/gallery/galleryitem.h"
#include "ui/gallery/viewer.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QWheelEvent>

class TestViewer : public QObject
{
    Q_OBJECT

    static QImage desktop()
    {
        QImage image(400, 250, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        return image;
    }

    // The size of the picture the view shows, or an empty size for none.
    static QSize shownPixmap(QGraphicsView *view)
    {
        if (!view->scene())
            return {};
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item))
                return pixmap->pixmap().size();
        }
        return {};
    }

private Q_SLOTS:
    // One meaning everywhere: the selected screenshot's place and how many the strip's
    // view holds, the whole collection or the day shown.
    void positionLabel_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::addRow("at start") << "start" << 0 << "1 / 2500";
        QTest::addRow("page 2, row 4") << "page 2" << 4 << "2005 / 2500";
        QTest::addRow("a day counts its own") << "old day" << 3 << "4 / 5";
        QTest::addRow("an empty day") << "empty day" << -1 << "0 / 0";
    }

    void positionLabel()
    {
        QFETCH(QString, view);
        QFETCH(int, row);
        QFETCH(QString, expected);
        WindowFixture f;
        WindowFixture::addRows(2495, 1600000000);
        WindowFixture::addRows(5, 1000000000); // one old day
        f.restart();
        if (view == "page 2") {
            f.trigger("actionNextPage");
            f.trigger("actionNextPage");
        } else if (view != "start") {
            const qint64 day = view == "old day" ? 1000000000 : 1200000000;
            f.window->gallery().showDay(QDateTime::fromSecsSinceEpoch(day).date());
        }
        if (row >= 0)
            f.child<QListWidget>("listView")->setCurrentRow(row);
        QCOMPARE(f.child<QAction>("actionPages")->text(), expected);
    }

    // The label keeps its width, so a click meant for a button to its right hits it.
    void buttonsStayWhereTheyAre()
    {
        WindowFixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto *bar = f.child<QToolBar>("mainToolBar");
        QWidget *zoomOut = bar->widgetForAction(f.child<QAction>("actionImageZoomOut"));
        const int x = zoomOut->x();
        WindowFixture::addRows(123456, 1600000000);
        f.trigger("actionReload");
        QCOMPARE(f.child<QAction>("actionPages")->text(), QStringLiteral("1 / 123456"));
        QCoreApplication::processEvents(); // the tool bar lays out again if it must
        QCOMPARE(zoomOut->x(), x);
    }

    void steppingStopsAtTheEnds()
    {
        WindowFixture f;
        WindowFixture::addRows(3, 1600000000);
        f.child<QAction>("actionReload")->trigger();
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->currentRow(), 0);
        f.trigger("actionImagePrev");
        QCOMPARE(list->currentRow(), 0);
        f.trigger("actionImageNext");
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(list->selectedItems().size(), 1);
        f.trigger("actionImageNext");
        f.trigger("actionImageNext");
        QCOMPARE(list->currentRow(), 2); // no wrap, no page turn
    }

    // A screenshot opens whole in the pane, never enlarged, and stays whole as the pane
    // changes; the zoom shows in per cent.
    void opensFittedToThePane_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addRow("larger than the pane") << QSize(1920, 1080);
        QTest::addRow("smaller than the pane") << QSize(60, 40);
    }
    void opensFittedToThePane()
    {
        QFETCH(QSize, picture);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        WindowFixture f(image);
        f.window->resize(1200, 700);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.trigger("actionReload");
        auto *view = f.child<QGraphicsView>("graphicsView");
        auto *zoom = f.child<QLabel>("zoomLabel");
        auto whole = [&] {
            const QSize pane = view->viewport()->size() - QSize(2, 2);
            const double expected = qMin(1.0, qMin(double(pane.width()) / picture.width(),
                                                   double(pane.height()) / picture.height()));
            return qFuzzyCompare(view->transform().m11(), expected) &&
                   zoom->text() == QStringLiteral("%1 %").arg(qRound(expected * 100));
        };
        QCOMPARE(shownPixmap(view), picture);
        QVERIFY(whole());
        f.window->resize(900, 500);
        QVERIFY(QTest::qWaitFor(whole, 2000));
    }

    // Ctrl and the wheel zoom as the buttons do; the wheel alone does not; Fit shows the
    // whole picture again.
    void wheelZoomsAndFitReturns()
    {
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        WindowFixture f(image);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.trigger("actionReload");
        auto *view = f.child<QGraphicsView>("graphicsView");
        const double fitted = view->transform().m11();
        auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
            const QPointF at = QRectF(view->viewport()->rect()).center();
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        };
        wheel(Qt::ControlModifier, 120);
        QCOMPARE(view->transform().m11(), fitted * Gallery::ZoomStep);
        QCOMPARE(f.child<QLabel>("zoomLabel")->text(),
                 QStringLiteral("%1 %").arg(qRound(fitted * Gallery::ZoomStep * 100)));
        wheel(Qt::NoModifier, 120);
        QCOMPARE(view->transform().m11(), fitted * Gallery::ZoomStep);
        wheel(Qt::ControlModifier, -240); // two notches
        QCOMPARE(view->transform().m11(), fitted / Gallery::ZoomStep);
        for (int part = 0; part < 4; ++part)
            wheel(Qt::ControlModifier, 30); // a touchpad's quarter notches make one
        QCOMPARE(view->transform().m11(), fitted);
        f.trigger("actionImageZoomIn");
        f.trigger("actionImageFit");
        QCOMPARE(view->transform().m11(), fitted);
    }

    void emptyDayEmptiesTheViewer()
    {
        WindowFixture f(desktop());
        f.trigger("actionReload");
        auto *view = f.child<QGraphicsView>("graphicsView");
        QCOMPARE(shownPixmap(view), QSize(400, 250));
        f.window->gallery().showDay(QDate(2013, 1, 1));
        QCOMPARE(f.child<QListWidget>("listView")->count(), 0);
        QCOMPARE(shownPixmap(view), QSize());
        // Nor does the last day's picture come back with the tab.
        auto *tabs = f.child<QTabWidget>("tabWidget");
        tabs->addTab(new QWidget, QStringLiteral("Project"));
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QCOMPARE(shownPixmap(view), QSize());
    }

    // Older than the days the full images are kept: at the next start only its thumbnail
    // is left, which the viewer shows scaled up with a line that says why.
    void removedFullImageShowsItsThumbnail()
    {
        WindowFixture f(desktop());
        auto *list = f.child<QListWidget>("listView");
        const qint64 old = QDateTime::currentMSecsSinceEpoch() - 3 * 86400000LL;
        const QString file = Storage::dataDirPath() + QStringLiteral("screenshots/") +
                             Storage::screenshotFileName(old);
        const QString thumb = Storage::dataDirPath() + QStringLiteral("thumbnails/") +
                              Storage::thumbnailFileName(old);
        QVERIFY(QFile::copy(list->item(0)->data(Gallery::FileRole).toString(), file));
        QVERIFY(QFile::copy(list->item(0)->data(Gallery::ThumbnailRole).toString(), thumb));
        QSqlQuery insert;
        insert.prepare(QStringLiteral("INSERT INTO screenshots (window_name, filename, "
                                      "thumbnail_filename, date_created) VALUES ('Old', :f, :t, "
                                      ":d)"));
        insert.bindValue(QStringLiteral(":f"), file);
        insert.bindValue(QStringLiteral(":t"), thumb);
        insert.bindValue(QStringLiteral(":d"), old / 1000);
        QVERIFY(insert.exec());
        Prefs::store().setValue(QLatin1String(Prefs::FullImageMaxDays), 1);
        f.restart();
        Prefs::store().clear();

        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(thumb));
        list = f.child<QListWidget>("listView");
        list->setCurrentRow(list->count() - 1);
        QCOMPARE(list->currentItem()->data(Gallery::WindowNameRole).toString(), "Old");
        auto *view = f.child<QGraphicsView>("graphicsView");
        QCOMPARE(shownPixmap(view).height(), 800); // 100 pixels, eight times
        QStringList texts;
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                texts << text->text();
        }
        QCOMPARE(texts, QStringList{"Full-size image removed to stay within the disk budget"});
        list->setCurrentRow(0); // one that has its image shows it alone
        QCOMPARE(shownPixmap(view), QSize(400, 250));
    }

    // A full-size image the budget removed (its row keeps an empty name) and one moved
    // away by hand (its row still names it) are told apart; the thumbnail shows when there
    // is one.
    void missingFullImageSaysWhy_data()
    {
        QTest::addColumn<bool>("byBudget");
        QTest::addColumn<bool>("withThumbnail");
        QTest::addRow("moved away, thumbnail kept") << false << true;
        QTest::addRow("moved away with its thumbnail") << false << false;
        QTest::addRow("removed by the budget, thumbnail too") << true << false;
    }

    void missingFullImageSaysWhy()
    {
        QFETCH(bool, byBudget);
        QFETCH(bool, withThumbnail);
        WindowFixture f(desktop());
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 1);
        const QString file = list->item(0)->data(Gallery::FileRole).toString();
        const QString thumb = list->item(0)->data(Gallery::ThumbnailRole).toString();
        QVERIFY(QFile::remove(file));
        if (!withThumbnail)
            QVERIFY(QFile::remove(thumb));
        if (byBudget) {
            QSqlQuery emptied(QStringLiteral("UPDATE screenshots SET filename = '', "
                                             "thumbnail_filename = ''"));
            QVERIFY(emptied.isActive());
        }
        f.trigger("actionReload");
        QCOMPARE(list->currentRow(), 0);

        auto *view = f.child<QGraphicsView>("graphicsView");
        QCOMPARE(shownPixmap(view), withThumbnail ? QSize(1280, 800) : QSize()); // eight times
        QStringList texts;
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                texts << text->text();
        }
        QCOMPARE(texts, QStringList{byBudget ? QStringLiteral("Full-size image removed to stay "
                                                              "within the disk budget")
                                             : "Full-size image missing from the disk: " + file});
    }

    void zoomStaysAcrossScreenshotsAndTabs()
    {
        WindowFixture f(desktop());
        f.capture();
        f.child<QAction>("actionReload")->trigger();
        auto *view = f.child<QGraphicsView>("graphicsView");
        auto *list = f.child<QListWidget>("listView");
        auto *tabs = f.child<QTabWidget>("tabWidget");
        QCOMPARE(shownPixmap(view), QSize(400, 250));
        const double fitted = view->transform().m11();

        f.trigger("actionImageZoomIn");
        f.trigger("actionImageZoomIn");
        list->setCurrentRow(1);
        QCOMPARE(view->transform().m11(), fitted * 1.3225);
        QCOMPARE(view->transform().m22(), fitted * 1.3225);
        f.trigger("actionImageZoomOut");
        QCOMPARE(view->transform().m11(), fitted * 1.15);

        // A task tab frees the picture; back on the first tab it is shown again.
        tabs->addTab(new QWidget, QStringLiteral("Project"));
        tabs->setCurrentIndex(1);
        QVERIFY(!view->scene());
        tabs->setCurrentIndex(0);
        QCOMPARE(shownPixmap(view), QSize(400, 250));
        QCOMPARE(view->transform().m11(), fitted * 1.15);

        // Zooming from a task tab goes to the first tab first.
        tabs->setCurrentIndex(1);
        f.trigger("actionImageZoomIn");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(view->transform().m11(), fitted * 1.3225);
    }
};

TOLVY_TEST_MAIN(TestViewer, QApplication)
#include "tst_viewer.moc"
