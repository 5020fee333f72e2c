#include "answers.h"
#include "desktoptools.h"
#include "projectrows.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "ui/activity/intervaldialog.h"
#include "ui/gallery/galleryitem.h"
#include "ui/gallery/itemactions.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "ui/reports/timesheettab.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

// The context menus of the window's lists, opened as the user opens them: a real click,
// Ctrl and a click, and a right-click on the virtual desktop. The menus, questions and
// choosers that come up are answered through the program's dialogs.
class TestContextMenus : public QObject
{
    Q_OBJECT

    // Days before today: the free time after its last interval is not cut by now.
    const QDate m_day = QDate::currentDate().addDays(-3);
    int m_design = 0; // the task "Design" of the project "Website"
    int m_website = 0;

    qint64 at(int h, int m) const { return QDateTime(m_day, QTime(h, m)).toSecsSinceEpoch(); }

    // 09:00-10:12, 10:30-11:10 and 13:00-14:00 booked to Design: 2:52 h in all.
    void bookDay()
    {
        m_website = Rows::project(QStringLiteral("Website"));
        m_design = Rows::task(m_website, QStringLiteral("Design"));
        QVERIFY(Rows::activity(m_design, at(9, 0), at(10, 12), 4320) > 0);
        QVERIFY(Rows::activity(m_design, at(10, 30), at(11, 10), 2400) > 0);
        QVERIFY(Rows::activity(m_design, at(13, 0), at(14, 0), 3600) > 0);
    }

    static bool shown(WindowFixture &f)
    {
        f.window->show();
        f.window->bringToFront();
        return QTest::qWaitForWindowActive(f.window.get());
    }

    // A real click of button (1 left, 3 right) on the middle of rect in view's viewport;
    // with Ctrl held when asked.
    static void click(QAbstractItemView *view, const QRect &rect, int button, bool ctrl = false)
    {
        const QPoint global = view->viewport()->mapToGlobal(rect.center());
        QStringList args{QStringLiteral("mousemove"), QString::number(global.x()),
                         QString::number(global.y())};
        if (ctrl)
            args << QStringLiteral("keydown") << QStringLiteral("ctrl");
        args << QStringLiteral("click") << QString::number(button);
        if (ctrl)
            args << QStringLiteral("keyup") << QStringLiteral("ctrl");
        runTool(QStringLiteral("xdotool"), args);
    }

    // The interval rows of Design, oldest first.
    static QList<QTreeWidgetItem *> intervalRows(QTreeWidget *tree)
    {
        QTreeWidgetItem *task = tree->topLevelItem(0);
        if (task && tree->objectName() == QLatin1String("timesheetTree"))
            task = task->child(0); // under its project
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; task && i < task->childCount(); ++i)
            rows << task->child(i);
        return rows;
    }

    // The interval row's place in view; null when it is not there.
    static QRect rowRect(QTreeWidget *tree, int row)
    {
        QTreeWidgetItem *item = intervalRows(tree).value(row);
        if (!item)
            return {};
        tree->scrollToItem(item);
        // A row wider than the view is its part that shows.
        const QRect rect = tree->visualItemRect(item) & tree->viewport()->rect();
        return tree->viewport()->rect().contains(rect.center()) ? rect : QRect();
    }

    // Clicks the interval rows in order, the later ones with Ctrl: false when one is not in
    // view or not selected by it.
    static bool selectRows(QTreeWidget *tree, const QList<int> &rows)
    {
        for (int i = 0; i < rows.size(); ++i) {
            const QRect rect = rowRect(tree, rows[i]);
            if (rect.isNull())
                return false;
            click(tree, rect, 1, i > 0);
            if (!QTest::qWaitFor([&] { return intervalRows(tree)[rows[i]]->isSelected(); }, 5000)) {
                qWarning() << "not selected by a click at" << rect.center();
                return false;
            }
        }
        return true;
    }

    static bool rightClickRow(QTreeWidget *tree, int row)
    {
        const QRect rect = rowRect(tree, row);
        if (rect.isNull())
            return false;
        click(tree, rect, 3);
        return true;
    }

    // Every primed answer taken: the menu, and what its entry brought up.
    static bool answered()
    {
        return QTest::qWaitFor([] { return Dialogs::Testing::unusedAnswers() == 0; }, 10000);
    }

    TimesheetTab *openTimesheet(WindowFixture &f) const
    {
        f.trigger("actionTimesheet");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        tab->setCustomRange(m_day, m_day);
        return tab;
    }

    // The timesheet on the day, or the project's tab, with Design's intervals in view.
    QTreeWidget *openView(WindowFixture &f, const QString &view) const
    {
        if (view == "timesheet")
            return openTimesheet(f)->findChild<QTreeWidget *>("timesheetTree");
        tasktab *tab = f.child<TaskTabWidget>("tabWidget")->showTaskTab(m_website);
        auto *tree = tab->findChild<QTreeWidget *>("taskTree");
        tree->topLevelItem(0)->setExpanded(true);
        QTest::qWait(1000); // the tree takes no clicks while it draws the rows opening
        return tree;
    }

    // The booked day in the view, shown: its three intervals, or null.
    QTreeWidget *dayIn(WindowFixture &f, const QString &view)
    {
        bookDay();
        if (!shown(f))
            return nullptr;
        QTreeWidget *tree = openView(f, view);
        return intervalRows(tree).size() == 3 ? tree : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Days and times as a German desktop writes them.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void cleanup() { QCOMPARE(forgetAnswers(), 0); }

    // The question before a deletion names what goes: the interval by its day, times,
    // length and task, or how many and how long; one undo brings them all back.
    void deleteNamesWhatGoes_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QList<int>>("rows"); // clicked in this order
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("question");
        const QStringList one{"&Edit Interval...",      "&Move to Task...",    "&Split Interval...",
                              "Mer&ge with Next",       "&Delete Interval...", "-",
                              "&Add Manual Interval..."};
        // The timesheet's rows also tell what was done to them.
        QStringList oneInTimesheet = one;
        oneInTimesheet.insert(one.indexOf("-"), QStringLiteral("&History..."));
        const QStringList several{"&Delete Intervals...", "-", "&Add Manual Interval..."};
        const QString named =
            QStringLiteral("Delete the interval %1 09:00:00\u201310:12:00 (1:12 h) of \"Design\"? "
                           "Edit ▸ Undo brings it back while the program runs.")
                .arg(m_day.toString(QStringLiteral("dd.MM.yy")));
        const QString counted = QStringLiteral(
            "Delete 3 intervals (2:52 h)? Edit ▸ Undo brings them back while the program runs.");
        QTest::addRow("timesheet, one") << "timesheet" << QList<int>{0} << oneInTimesheet << named;
        QTest::addRow("timesheet, three")
            << "timesheet" << QList<int>{0, 1, 2} << several << counted;
        QTest::addRow("task tab, one") << "task tab" << QList<int>{0} << one << named;
        QTest::addRow("task tab, three") << "task tab" << QList<int>{2, 0, 1} << several << counted;
    }

    void deleteNamesWhatGoes()
    {
        QFETCH(QString, view);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, entries);
        QFETCH(QString, question);
        WindowFixture f;
        QTreeWidget *tree = dayIn(f, view);
        QVERIFY2(tree, "the day's three intervals are not shown");
        QVERIFY(selectRows(tree, rows));
        if (view == "timesheet") {
            // Read again, as each booking of the running interval has it: the rows chosen
            // stay chosen.
            f.child<TimesheetTab>("timesheetTab")->refresh();
            QCOMPARE(tree->selectedItems().size(), rows.size());
        }

        QStringList offered;
        chooseInNextMenu(entries.first() == "&Edit Interval..." ? "&Delete Interval..."
                                                                : "&Delete Intervals...",
                         &offered);
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        QVERIFY(rightClickRow(tree, rows.last()));
        QVERIFY(answered());
        QCOMPARE(offered, entries);
        const Dialogs::Shown asked = lastQuestion();
        QCOMPARE(asked.text, question);
        QCOMPARE(asked.title, rows.size() == 1 ? QStringLiteral("Delete Interval")
                                               : QStringLiteral("Delete Intervals"));
        const auto left = [] { return Rows::value("SELECT Count(*) FROM activity").toInt(); };
        QCOMPARE(left(), 3 - int(rows.size()));
        f.trigger("actionUndo");
        QCOMPARE(left(), 3);
    }

    // A row of an invoiced day shows the lock; deleting it with a real right-click on the
    // timesheet is refused, the period named, and the row stays.
    void invoicedRowRefusesDeletion()
    {
        WindowFixture f;
        QTreeWidget *tree = dayIn(f, "timesheet");
        QVERIFY2(tree, "the day's three intervals are not shown");
        Dialogs::Testing::setNextAnswer(QStringLiteral("Mark as Invoiced"));
        f.trigger("actionMarkInvoiced");
        QVERIFY(
            lastQuestion().text.startsWith(QStringLiteral("Mark %1 as invoiced?")
                                               .arg(m_day.toString(QStringLiteral("dd.MM.yy")))));
        QTreeWidgetItem *row = intervalRows(tree).value(1);
        QVERIFY(row);
        const int source = tree->columnCount() - 1;
        QCOMPARE(tree->headerItem()->text(source), QStringLiteral("Source"));
        QVERIFY(!row->icon(source).isNull());
        QVERIFY2(row->toolTip(source).startsWith(QStringLiteral("Invoiced (")),
                 qPrintable(row->toolTip(source)));

        chooseInNextMenu(QStringLiteral("&Delete Interval..."));
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        Dialogs::Testing::setNextAnswer(QStringLiteral("OK")); // the refusal, acknowledged
        QVERIFY(selectRows(tree, {1}));
        QVERIFY(rightClickRow(tree, 1));
        QVERIFY(answered());
        const Dialogs::Shown refused = lastQuestion();
        QCOMPARE(refused.title, QStringLiteral("Delete Interval"));
        QVERIFY2(refused.text.startsWith(QStringLiteral("This touches the invoiced period ")),
                 qPrintable(refused.text));
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity").toInt(), 3);
        QCOMPARE(intervalRows(tree).size(), 3);
    }

    // Add Manual Interval from an interval's row proposes the free time beside it: after it,
    // up to the next interval or the end of its day.
    void manualIntervalFillsTheGapClicked_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QTime>("end"); // invalid: midnight after
        QTest::addRow("timesheet, the first") << "timesheet" << 0 << QTime(10, 12) << QTime(10, 30);
        QTest::addRow("timesheet, the second") << "timesheet" << 1 << QTime(11, 10) << QTime(13, 0);
        QTest::addRow("timesheet, the day's last") << "timesheet" << 2 << QTime(14, 0) << QTime();
        QTest::addRow("task tab, the second") << "task tab" << 1 << QTime(11, 10) << QTime(13, 0);
    }

    void manualIntervalFillsTheGapClicked()
    {
        QFETCH(QString, view);
        QFETCH(int, row);
        QFETCH(QTime, begin);
        QFETCH(QTime, end);
        WindowFixture f;
        QTreeWidget *tree = dayIn(f, view);
        QVERIFY2(tree, "the day's three intervals are not shown");

        Storage::Interval proposed;
        QString error = QStringLiteral("not answered");
        chooseInNextMenu(QStringLiteral("&Add Manual Interval..."));
        answerNextDialog<IntervalDialog>([&](IntervalDialog &dialog) {
            proposed = dialog.interval();
            dialog.accept();
            error = dialog.error();
        });
        QVERIFY(selectRows(tree, {row}));
        QVERIFY(rightClickRow(tree, row));
        QVERIFY(answered());
        const QDateTime until =
            end.isValid() ? QDateTime(m_day, end) : m_day.addDays(1).startOfDay();
        QCOMPARE(QDateTime::fromSecsSinceEpoch(proposed.begin), QDateTime(m_day, begin));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(proposed.end), until);
        QCOMPARE(proposed.tid, m_design);
        QCOMPARE(error, QString()); // saved as proposed
        QCOMPARE(Rows::value(QStringLiteral("SELECT Count(*) FROM activity WHERE type = 'Manual' "
                                            "AND begin = %1 AND end = %2")
                                 .arg(proposed.begin)
                                 .arg(until.toSecsSinceEpoch()))
                     .toInt(),
                 1);
    }

    // Save Image on one screenshot asks for a file and proposes its readable name, in the
    // folder of the last save; on several it asks for a folder, as before.
    void saveImageProposesItsName()
    {
        QImage desktop(320, 200, QImage::Format_RGB32);
        desktop.fill(Qt::darkCyan);
        WindowFixture f(desktop);
        f.shoot();
        // Apart in time: two captures of one second share a name.
        QVERIFY(Rows::exec("UPDATE screenshots SET date_created = date_created - 60 WHERE sid = "
                           "(SELECT MIN(sid) FROM screenshots)"));
        f.trigger("actionReload");
        auto *list = f.child<QListWidget>("listView");
        QCOMPARE(list->count(), 2);
        QVERIFY(shown(f));
        const auto rectOf = [list](int row) {
            list->scrollToItem(list->item(row));
            return list->visualItemRect(list->item(row));
        };
        const QString names[] = {Gallery::saveName(Gallery::screenshotOf(list->item(0))),
                                 Gallery::saveName(Gallery::screenshotOf(list->item(1)))};
        QTemporaryDir chosen;

        // The first save starts on the desktop (or at home, when it has no folder), under the
        // copy's name; the user keeps it.
        chooseInNextMenu(QStringLiteral("Save Image"));
        Dialogs::Testing::setNextSaveFile(chosen.filePath(names[0]));
        click(list, rectOf(0), 1);
        QVERIFY(QTest::qWaitFor([&] { return list->item(0)->isSelected(); }, 5000));
        click(list, rectOf(0), 3);
        QVERIFY(answered());
        const QFileInfo start(Dialogs::Testing::lastFileStart());
        QCOMPARE(start.fileName(), names[0]);
        QVERIFY2(start.dir().exists() && (start.path() == QStandardPaths::writableLocation(
                                                              QStandardPaths::DesktopLocation) ||
                                          start.path() == QDir::homePath()),
                 qPrintable(start.filePath()));
        QCOMPARE(f.status(), QStringLiteral("Screenshot saved as %1")
                                 .arg(QDir::toNativeSeparators(chosen.filePath(names[0]))));
        QCOMPARE(QFileInfo(chosen.filePath(names[0])).size(),
                 QFileInfo(list->item(0)->data(Gallery::FileRole).toString()).size());

        // The next one starts where that went; the user names it.
        chooseInNextMenu(QStringLiteral("Save Image"));
        Dialogs::Testing::setNextSaveFile(chosen.filePath(QStringLiteral("mine.jpg")));
        click(list, rectOf(1), 1);
        QVERIFY(QTest::qWaitFor([&] { return !list->item(0)->isSelected(); }, 5000));
        click(list, rectOf(1), 3);
        QVERIFY(answered());
        QCOMPARE(Dialogs::Testing::lastFileStart(), chosen.filePath(names[1]));
        QVERIFY(QFile::exists(chosen.filePath(QStringLiteral("mine.jpg"))));

        // Both: a folder, each under its own name.
        QTemporaryDir folder;
        chooseInNextMenu(QStringLiteral("Save Image"));
        Dialogs::Testing::setNextDirectory(folder.path());
        click(list, rectOf(0), 1, true);
        QVERIFY(QTest::qWaitFor([&] { return list->selectedItems().size() == 2; }, 5000));
        click(list, rectOf(0), 3);
        QVERIFY(answered());
        QCOMPARE(f.status(), QStringLiteral("2 screenshots saved."));
        QStringList saved = QDir(folder.path()).entryList(QDir::Files);
        QStringList expected{names[0], names[1]};
        saved.sort();
        expected.sort();
        QCOMPARE(saved, expected);
    }
};

TOLVY_TEST_MAIN(TestContextMenus, QApplication)
#include "tst_contextmenus.moc"
