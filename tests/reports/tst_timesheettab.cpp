#include "activity/recordcorrections.h"
#include "answers.h"
#include "core/displaytext.h"
#include "projectrows.h"
#include "reports/evidencebundle.h"
#include "reports/rounding.h"
#include "reports/signingkey.h"
#include "reports/ziparchive.h"
#include "storage/datadirs.h"
#include "storage/invoicestore.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "ui/activity/historydialog.h"
#include "ui/activity/intervaldialog.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "ui/reports/exportoptionsdialog.h"
#include "ui/reports/timesheettab.h"
#include "windowfixture.h"

#include <QApplication>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>

#include <limits>

namespace {

qint64 localSecs(QDate day, int h, int m)
{
    return QDateTime(day, QTime(h, m)).toSecsSinceEpoch();
}

QStringList texts(const QTreeWidgetItem *item, int columns)
{
    QStringList values;
    for (int i = 0; i < columns; ++i)
        values << item->text(i);
    return values;
}

// The text under a header, wherever the columns of the range put it.
QString under(const QTreeWidgetItem *item, const QString &header)
{
    const QTreeWidgetItem *headers = item->treeWidget()->headerItem();
    for (int i = 0; i < headers->columnCount(); ++i) {
        if (headers->text(i) == header)
            return item->text(i);
    }
    return QStringLiteral("no column %1").arg(header);
}

} // namespace

class TestTimesheetTab : public QObject
{
    Q_OBJECT

    const QDate m_day{2026, 12, 1};

    // Two projects on one day, and a screenshot a minute through the first interval.
    static void bookDay(QDate day)
    {
        const int alpha = Rows::project(QStringLiteral("Alpha"));
        const int beta = Rows::project(QStringLiteral("Beta"));
        const int a1 = Rows::task(alpha, QStringLiteral("A1"));
        const int b1 = Rows::task(beta, QStringLiteral("B1"));
        QVERIFY(Rows::exec("INSERT INTO project_rates (pid, rate) VALUES (?, 60)", {alpha}));
        QVERIFY(Rows::activity(a1, localSecs(day, 9, 0), localSecs(day, 10, 0), 3600) > 0);
        QVERIFY(Rows::activity(a1, localSecs(day, 10, 0), localSecs(day, 10, 30), 1800,
                               QStringLiteral("Break"), QStringLiteral("Away")) > 0);
        QVERIFY(Rows::activity(b1, localSecs(day, 11, 0), localSecs(day, 12, 30), 5400) > 0);
        WindowFixture::addRows(5, localSecs(day, 9, 10));
        WindowFixture::addRows(3, localSecs(day, 11, 10));
    }

    // The day booked, and the tab opened on it by its action.
    TimesheetTab *openOnDay(WindowFixture &f) const
    {
        bookDay(m_day);
        f.trigger("actionTimesheet");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        tab->setCustomRange(m_day, m_day);
        return tab;
    }

    // The rule billed time is rounded by, as the preferences keep it.
    static void useRounding(int minutes, bool up, Rounding::Per per = Rounding::PerInterval)
    {
        Rounding rule;
        rule.minutes = minutes;
        rule.up = up;
        rule.per = per;
        rule.save();
    }

    // Every invoiced period there is.
    static QList<Storage::InvoicedRange> invoicedPeriods()
    {
        return Storage::InvoiceStore::overlapping(0, std::numeric_limits<qint64>::max() / 2)
            .value_or(QList<Storage::InvoicedRange>{{-1, -1, -1, -1}});
    }

    static QTreeWidgetItem *intervalRow(QTreeWidget *tree, int project, int row)
    {
        QTreeWidgetItem *task = tree->topLevelItem(project)->child(0);
        return task ? task->child(row) : nullptr;
    }

    // What the row shows for its lock: the mark's tool tip, empty without a mark.
    static QString lockShown(const QTreeWidgetItem *row)
    {
        const QTreeWidgetItem *headers = row->treeWidget()->headerItem();
        for (int i = 0; i < headers->columnCount(); ++i) {
            if (headers->text(i) == QLatin1String("Source"))
                return row->icon(i).isNull() ? QString() : row->toolTip(i);
        }
        return QStringLiteral("no Source column");
    }

private Q_SLOTS:
    // Reports ▸ Timesheet and the toolbar's button bring up the tab, which stays.
    void reportsMenuOpensTheTab()
    {
        WindowFixture f;
        auto *tabs = f.child<QTabWidget>("tabWidget");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        QVERIFY(tab);
        QCOMPARE(tabs->indexOf(tab), -1); // until it is asked for
        QStringList menus;
        for (QAction *action : f.window->menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus.indexOf("&Reports") + 1, menus.indexOf("&Help"));
        auto *reports = f.child<QMenu>("menuReports");
        QCOMPARE(menuTexts(reports),
                 (QStringList{"&Timesheet", "-", "Export as &CSV...", "Export as &JSON...",
                              "Export as &PDF...", "Export &Bundle...", "-", "Mark as &Invoiced...",
                              "&Unlock Invoiced Period..."}));
        // Nothing invoiced in the range shown: nothing to unlock.
        QVERIFY(!f.child<QAction>("actionUnlockInvoiced")->isEnabled());
        QVERIFY(f.child<QToolBar>("mainToolBar")
                    ->actions()
                    .contains(f.child<QAction>("actionTimesheet")));

        f.trigger("actionTimesheet");
        QCOMPARE(tabs->currentWidget(), tab);
        QCOMPARE(tabs->indexOf(tab), 1);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Timesheet"));
        f.trigger("actionTimesheet");
        QCOMPARE(tabs->count(), 2);
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            QVERIFY(!tabs->tabBar()->tabButton(1, side));
        // No button to click: a request the tab bar could still send closes nothing either.
        Q_EMIT tabs->tabCloseRequested(1);
        QCOMPARE(tabs->widget(1), tab);
    }

    // From a task's row, which is no interval, a new manual interval is proposed where it
    // can be saved as it is: not over the last two hours, which are booked.
    void manualIntervalProposesAFreeHour()
    {
        WindowFixture f;
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
        const qint64 booked = hour.toSecsSinceEpoch() - 2 * 3600;
        QVERIFY(Rows::activity(1, booked, booked + 3600, 3600) > 0);
        QVERIFY(Rows::activity(1, booked + 3600, booked + 7200, 3600) > 0);
        f.trigger("actionTimesheet");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        tab->setCustomRange(hour.addSecs(-2 * 3600).date(), now.date());
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        QTreeWidgetItem *row = tree->topLevelItem(0)->child(0);
        QVERIFY(row);
        QCOMPARE(row->data(0, TimesheetTab::AidRole).toInt(), 0);
        QDateTime begin, end;
        QString error = QStringLiteral("not answered");
        answerNextDialog<IntervalDialog>([&](IntervalDialog &dialog) {
            begin = dialog.findChild<QDateTimeEdit *>("intervalBegin")->dateTime();
            end = dialog.findChild<QDateTimeEdit *>("intervalEnd")->dateTime();
            dialog.accept();
            error = dialog.error();
        });
        rightClickRow(tree, row, "&Add Manual Interval...");
        QCOMPARE(begin, hour.addSecs(-3 * 3600));
        QCOMPARE(end, hour.addSecs(-2 * 3600));
        QCOMPARE(error, QString());
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity WHERE type = 'Manual' AND begin = " +
                             QString::number(booked - 3600))
                     .toInt(),
                 1);
    }

    // A correction from the row's menu, refused while it would overlap, then undone and
    // redone from the Edit menu; the timesheet follows each step.
    void correctAndUndo()
    {
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        QTreeWidgetItem *work = tree->topLevelItem(1)->child(0)->child(0); // Beta's 11:00
        const int workAid = work->data(0, TimesheetTab::AidRole).toInt();
        QStringList errors;
        answerNextDialog<IntervalDialog>([&](IntervalDialog &dialog) {
            auto *begin = dialog.findChild<QDateTimeEdit *>("intervalBegin");
            begin->setDateTime(QDateTime(m_day, QTime(10, 15)));
            dialog.accept();
            errors << dialog.error();
            begin->setDateTime(QDateTime(m_day, QTime(10, 30)));
            dialog.findChild<QComboBox *>("intervalTitle")->setEditText("Review");
            dialog.accept();
            errors << dialog.error();
        });
        const QStringList entries = rightClickRow(tree, work, "&Edit Interval...");
        QCOMPARE(entries,
                 (QStringList{"&Edit Interval...", "&Move to Task...", "&Split Interval...",
                              "Mer&ge with Next", "&Delete Interval...", "&History...", "-",
                              "&Add Manual Interval..."}));
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.at(0).startsWith("This would overlap the interval \"Away\" (Break) from "),
                 qPrintable(errors.at(0)));
        QCOMPARE(errors.at(1), errors.at(0)); // the refusal stays shown until the next one
        QCOMPARE(tree->topLevelItem(1)->text(3), QStringLiteral("2:00"));
        // The user goes on where they were: the task still open, the row still chosen.
        QVERIFY(tree->topLevelItem(1)->child(0)->isExpanded());
        QVERIFY(!tree->topLevelItem(0)->child(0)->isExpanded());
        QVERIFY(tree->currentItem());
        QCOMPARE(tree->currentItem()->data(0, TimesheetTab::AidRole).toInt(), workAid);
        QCOMPARE(Rows::value("SELECT title FROM activity WHERE begin = " +
                             QString::number(localSecs(m_day, 10, 30)))
                     .toString(),
                 QStringLiteral("Review"));

        auto *undo = f.child<QAction>("actionUndo");
        QCOMPARE(undo->text(), QStringLiteral("&Undo Edit Interval"));
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        QCOMPARE(f.child<QAction>("actionRedo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));
        undo->trigger();
        QCOMPARE(tab->findChild<QTreeWidget *>("timesheetTree")->topLevelItem(1)->text(3),
                 QStringLiteral("1:30"));
        f.child<QAction>("actionRedo")->trigger();
        QCOMPARE(tree->topLevelItem(1)->text(3), QStringLiteral("2:00"));

        Dialogs::Testing::setNextAnswer("Delete Now");
        QCOMPARE(
            rightClickRow(tree, tree->topLevelItem(0)->child(0)->child(1), "&Delete Interval...")
                .size(),
            8);
        QCOMPARE(under(tree->topLevelItem(0), "Total"), QStringLiteral("1:00"));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Delete Interval"));
        QCOMPARE(forgetAnswers(), 0);
    }

    // The rows of the range by project and task, the chart's bars by project, and the
    // screenshots of the row selected.
    void showsTheRange()
    {
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        QCOMPARE(tree->columnCount(), 9);
        QCOMPARE(texts(tree->headerItem(), 9),
                 (QStringList{"Project / Task", "Desktop", "Break", "Total", "Billable", "Billed",
                              "Amount", "Screenshots", "Source"}));
        QCOMPARE(tree->topLevelItemCount(), 3);
        QTreeWidgetItem *alpha = tree->topLevelItem(0);
        const auto billed = [](double hours, const char *shown) {
            return QStringLiteral("%1 (%2 h)")
                .arg(QLatin1String(shown), QLocale().toString(hours, 'f', 2));
        };
        QCOMPARE(texts(alpha, 5),
                 (QStringList{"Alpha", "1:00", "0:30", "1:30", billed(1, "1:00")}));
        QCOMPARE(under(alpha, "Billed"), QStringLiteral("1:00"));
        QCOMPARE(under(alpha, "Amount"), QLocale().toString(60.0, 'f', 2));
        QCOMPARE(alpha->child(0)->text(0), QStringLiteral("A1"));
        QCOMPARE(alpha->child(0)->childCount(), 2);
        // Each interval: its screenshots and where it comes from.
        QTreeWidgetItem *work = alpha->child(0)->child(0);
        QTreeWidgetItem *away = alpha->child(0)->child(1);
        QCOMPARE(under(work, "Screenshots"), QStringLiteral("5"));
        QCOMPARE(under(work, "Source"), QStringLiteral("Captured"));
        QCOMPARE(under(away, "Screenshots"), QStringLiteral("0"));
        QCOMPARE(under(away, "Source"), QStringLiteral("Answered"));
        QCOMPARE(under(away, "Billed"), QStringLiteral("0:00")); // a break is not billed
        QCOMPARE(under(tree->topLevelItem(1)->child(0)->child(0), "Screenshots"),
                 QStringLiteral("3"));
        QCOMPARE(texts(tree->topLevelItem(1), 4), (QStringList{"Beta", "1:30", "", "1:30"}));
        QCOMPARE(texts(tree->topLevelItem(2), 5),
                 (QStringList{"Total", "2:30", "0:30", "3:00", billed(2.5, "2:30")}));

        auto *chart = tab->findChild<QChartView *>("timesheetChart")->chart();
        auto *series = qobject_cast<QStackedBarSeries *>(chart->series().value(0));
        QVERIFY(series);
        QCOMPARE(series->count(), 2);
        QCOMPARE(series->barSets().at(0)->label(), QStringLiteral("Alpha"));
        QCOMPARE(series->barSets().at(0)->at(0), 1.5);
        QCOMPARE(series->barSets().at(1)->at(0), 1.5);
        // The hours axis reaches the highest day, and no two of its labels read the same.
        auto *hours = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(hours);
        QVERIFY(hours->max() >= 3.0);
        QStringList labels;
        const double tick = (hours->max() - hours->min()) / (hours->tickCount() - 1);
        for (int i = 0; i < hours->tickCount(); ++i)
            labels << QString::asprintf("%.0f", hours->min() + i * tick);
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());

        auto *strip = tab->findChild<QListWidget *>("timesheetStrip");
        tree->setCurrentItem(alpha->child(0)->child(0));
        QCOMPARE(strip->count(), 5);
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        QCOMPARE(strip->count(), 3);

        tab->setGrouping(Timesheet::ByDayProject);
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("3:00"));
    }

    // Beside Range, one project can be chosen, as a user does with the keyboard; the export
    // writes what is shown.
    void oneProjectOnly()
    {
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        auto *projects = tab->findChild<QComboBox *>("timesheetProject");
        QCOMPARE(projects->itemText(0), QStringLiteral("All projects"));
        QCOMPARE(projects->itemText(2), QStringLiteral("Beta"));
        projects->setFocus();
        QTest::keyClick(projects, Qt::Key_Down);
        QTest::keyClick(projects, Qt::Key_Down);
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Beta"));
        QCOMPARE(under(tree->topLevelItem(1), "Total"), QStringLiteral("1:30"));
        const QString path = testProfile().filePath(QStringLiteral("beta.csv"));
        Dialogs::Testing::setNextSaveFile(path);
        menuAction(f.child<QMenu>("menuReports"), "Export as &CSV...")->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(",Beta,B1,Desktop,"), lines.at(1).constData());
        // A project renamed meanwhile stays the one chosen.
        QVERIFY(Rows::exec("UPDATE projects SET name = 'Beta 2' WHERE name = 'Beta'", {}));
        tab->refresh();
        QCOMPARE(projects->currentText(), QStringLiteral("Beta 2"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Beta 2"));
    }

    // The chart's legend takes its labels for rich text; a name is drawn as typed.
    void legendShowsNamesAsTyped()
    {
        WindowFixture f;
        const QString name = QStringLiteral("<b>B</b><img src=x>A");
        const int tid = Rows::task(Rows::project(name), QStringLiteral("T"));
        QVERIFY(Rows::activity(tid, localSecs(m_day, 9, 0), localSecs(m_day, 10, 0), 3600) > 0);
        f.trigger("actionTimesheet");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        tab->setCustomRange(m_day, m_day);
        auto *view = tab->findChild<QChartView *>("timesheetChart");
        view->resize(900, 400);
        view->chart()->resize(900, 400);
        QCoreApplication::processEvents();
        QStringList drawn;
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
                drawn << text->toPlainText();
        }
        QVERIFY2(drawn.contains(name), qPrintable(drawn.join(QLatin1String(" | "))));
    }

    // The interval still running counts wherever time is shown: the status bar and the
    // tray say which task runs, for how long and its time today; the timesheet lists it,
    // marked; the task's tab has it in its total. All move on as the minutes pass.
    void runningIntervalIsCounted()
    {
        WindowFixture f;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(f.clock.wall);
        auto *label = f.child<QLabel>("taskClockLabel");
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        auto *tray = f.window->findChild<QSystemTrayIcon *>();
        const auto expect = [&](int minutes) {
            const QDateTime now = start.addSecs(minutes * 60);
            const qint64 today =
                std::min<qint64>(minutes * 60, now.date().startOfDay().secsTo(now));
            return QStringLiteral("Default project \u25B8 Task #1 \u2014 %1 (today %2)")
                .arg(DisplayText::hoursMinutes(minutes * 60), DisplayText::hoursMinutes(today));
        };
        auto *tabs = f.child<TaskTabWidget>("tabWidget");
        tasktab *project = tabs->showTaskTab(1);
        f.trigger("actionTimesheet");
        auto *sheet = f.child<TimesheetTab>("timesheetTab");
        sheet->setRange(ReportRange::Today);
        auto *tree = sheet->findChild<QTreeWidget *>("timesheetTree");
        for (int minutes : {42, 72}) {
            f.clock.wall = start.addSecs(minutes * 60).toMSecsSinceEpoch();
            f.clock.monotonic = 1'000'000 + minutes * 60'000;
            f.clock.boot = f.clock.monotonic;
            f.tick();
            QCOMPARE(label->text(), expect(minutes));
            QVERIFY2(tray->toolTip().endsWith(QLatin1Char('\n') + expect(minutes)),
                     qPrintable(tray->toolTip()));
            QTreeWidgetItem *task = project->findChild<QTreeWidget *>("taskTree")->topLevelItem(0);
            QCOMPARE(task->text(1), DisplayText::hoursMinutes(minutes * 60));
            if (start.date() != start.addSecs(minutes * 60).date())
                continue; // the running part shown today is what is left of it after midnight
            QTreeWidgetItem *total = tree->topLevelItem(tree->topLevelItemCount() - 1);
            QCOMPARE(total->text(0), QStringLiteral("Total"));
            QCOMPARE(under(total, "Total"), DisplayText::hoursMinutes(minutes * 60));
            QTreeWidgetItem *running = tree->topLevelItem(0)->child(0)->child(0);
            QVERIFY2(running->text(0).endsWith(QStringLiteral("(running)")),
                     qPrintable(running->text(0)));
            QVERIFY(running->font(0).italic());
            QCOMPARE(running->data(0, TimesheetTab::AidRole).toInt(), 0);
        }
        // Nothing is stored until the interval ends.
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity").toInt(), 0);

        // Away past the threshold, then back: the new interval runs from its first second.
        const QString task = QStringLiteral("Default project \u25B8 Task #1 \u2014 ");
        const auto tick = [&](qint64 secs, qint64 idle) {
            f.clock.advanceSecs(secs);
            f.ws->idleMs = idle * 1000;
            f.tick();
        };
        tick(25, 25);
        QVERIFY2(label->text().startsWith(task + QStringLiteral("away (today ")),
                 qPrintable(label->text()));
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity").toInt(), 1);
        tick(60, 85);
        tick(1, 0);
        QVERIFY2(label->text().startsWith(task + QStringLiteral("0:00 (today ")),
                 qPrintable(label->text()));
    }

    void exportFromTheMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("begins");
        QTest::addColumn<QStringList>("clicks"); // in the PDF's options, by name
        QTest::addColumn<int>("images");         // in the PDF; -1: not a PDF
        QTest::addRow("csv") << "Export as &CSV..."
                             << QByteArray(TimesheetExport::CsvHeader) + "\r\n2026-12-01,"
                             << QStringList() << -1;
        QTest::addRow("json") << "Export as &JSON..." << QByteArray("{\n    \"from\": \"2026-12-01")
                              << QStringList() << -1;
        // The day's screenshots fall in one ten minutes of each of two intervals.
        QTest::addRow("pdf") << "Export as &PDF..." << QByteArray("%PDF") << QStringList{"ok"} << 2;
        QTest::addRow("pdf without screenshots") << "Export as &PDF..." << QByteArray("%PDF")
                                                 << QStringList{"pdfScreenshots", "ok"} << 0;
    }

    void exportFromTheMenu()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, begins);
        QFETCH(QStringList, clicks);
        QFETCH(int, images);
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        const QString path =
            testProfile().filePath(QStringLiteral("export-%1").arg(QTest::currentDataTag()));
        if (images >= 0) {
            const QString thumbnail = testProfile().filePath("thumbnail.jpg");
            QImage picture(178, 100, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(thumbnail, "JPEG"));
            QVERIFY(Rows::exec("UPDATE screenshots SET thumbnail_filename = ?", {thumbnail}));
            tab->refresh();
            answerNextDialog<ExportOptionsDialog>([&](ExportOptionsDialog &dialog) {
                QVERIFY(showForClicks(&dialog));
                QVERIFY(!dialog.findChild<QCheckBox *>("fullImages")->isVisible());
                for (const QString &name : clicks) {
                    QAbstractButton *button = dialog.findChild<QCheckBox *>(name);
                    if (name == "ok")
                        button =
                            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
                    QVERIFY2(button, qPrintable(name));
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                }
            });
        }
        Dialogs::Testing::setNextSaveFile(path);
        menuAction(f.child<QMenu>("menuReports"), entry)->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.startsWith(begins), bytes.left(200).constData());
        QCOMPARE(f.status(), QStringLiteral("Timesheet saved as %1").arg(path));
        if (images >= 0) {
            QProcess list;
            list.start("pdfimages", {"-list", path});
            QVERIFY(list.waitForFinished(60000));
            // Two lines of header, then one per image.
            const QList<QByteArray> lines = list.readAllStandardOutput().trimmed().split('\n');
            QCOMPARE(int(lines.size()) - 2, images);
        }
    }

    void exportBundleFromTheMenu_data()
    {
        QTest::addColumn<QStringList>("clicks");  // the dialog's widgets, by name; "" none
        QTest::addColumn<QString>("screenshots"); // as the manifest says; empty: no bundle
        QTest::addRow("as it comes") << QStringList{"ok"} << "thumbnails";
        QTest::addRow("full images") << QStringList{"fullImages", "ok"} << "full images";
        QTest::addRow("cancelled") << QStringList{"fullImages", "cancel"} << "";
    }

    // Reports > Export Bundle...: the choice in its dialog, clicked as the user does, and
    // the file chosen; the bundle verifies, is signed with the installation's key and
    // names the project shown.
    void exportBundleFromTheMenu()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, screenshots);
        WindowFixture f;
        auto *tab = openOnDay(f);
        auto *project = f.child<QComboBox>("timesheetProject");
        tab->setProject(project->itemData(project->findText("Alpha")).toInt());
        QCOMPARE(project->currentText(), "Alpha");
        const QString path =
            testProfile().filePath(QStringLiteral("bundle-%1.zip").arg(QTest::currentDataTag()));
        QString fingerprint;
        answerNextDialog<ExportOptionsDialog>([&](ExportOptionsDialog &dialog) {
            QVERIFY(showForClicks(&dialog));
            fingerprint = dialog.findChild<QLabel *>("fingerprint")->text();
            auto *buttons = dialog.findChild<QDialogButtonBox *>();
            for (const QString &name : clicks) {
                QAbstractButton *button = dialog.findChild<QCheckBox *>(name);
                if (name == "ok" || name == "cancel") {
                    button = buttons->button(name == "ok" ? QDialogButtonBox::Ok
                                                          : QDialogButtonBox::Cancel);
                }
                QVERIFY2(button, qPrintable(name));
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            }
        });
        Dialogs::Testing::setNextSaveFile(path);
        menuAction(f.child<QMenu>("menuReports"), "Export &Bundle...")->trigger();
        QString error;
        const std::optional<SigningKey> key =
            SigningKey::loadOrCreate(Storage::dataDirPath(), &error);
        QVERIFY2(key, qPrintable(error));
        QVERIFY2(fingerprint.contains(key->fingerprint()), qPrintable(fingerprint));
        if (screenshots.isEmpty()) {
            QVERIFY(!QFile::exists(path));
            QCOMPARE(forgetAnswers(), 1); // the file was never asked for
            return;
        }
        const EvidenceBundle::Verification check = EvidenceBundle::verify(path);
        QVERIFY2(check.ok(), qPrintable(check.problem));
        QCOMPARE(check.fingerprint, key->fingerprint());
        const ZipReader zip(path);
        const int index = int(zip.names().indexOf(EvidenceBundle::ManifestName));
        QVERIFY(index >= 0);
        const QJsonObject manifest = QJsonDocument::fromJson(*zip.read(index, &error)).object();
        QCOMPARE(manifest.value("screenshots").toString(), screenshots);
        QCOMPARE(manifest.value("project").toString(), "Alpha");
        QCOMPARE(f.status(), QStringLiteral("Bundle saved as %1, signed with the key %2")
                                 .arg(path, key->fingerprint()));
    }

    // The first export starts in the documents folder, the next where the last one went,
    // also after a restart; a folder since removed is not offered, and without a documents
    // folder, as on a new account, the home folder is.
    void exportStartsInTheLastFolder()
    {
        const QString name = QStringLiteral("/timesheet-2026-12-01-2026-12-01.csv");
        // A documents folder of the test's own, which it can take away.
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + testProfile().filePath("documents").toUtf8() + "\"\n");
        dirs.close();
        const auto forget = qScopeGuard([&] { dirs.remove(); });
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(documents, testProfile().filePath("documents"));
        QVERIFY(QDir().mkpath(documents));
        Prefs::store().remove(QLatin1String(Prefs::ExportFolder)); // an earlier test's
        QDir(testProfile().path()).mkpath("reports");
        const QString reports = testProfile().filePath("reports");
        {
            WindowFixture f;
            openOnDay(f);
            Dialogs::Testing::setNextSaveFile(reports + "/day.csv");
            menuAction(f.child<QMenu>("menuReports"), "Export as &CSV...")->trigger();
            QCOMPARE(Dialogs::Testing::lastFileStart(), documents + name);
            QVERIFY(QFile::exists(reports + "/day.csv"));
            f.restart();
            f.trigger("actionTimesheet");
            f.child<TimesheetTab>("timesheetTab")->setCustomRange(m_day, m_day);
            Dialogs::Testing::setNextSaveFile({});
            menuAction(f.child<QMenu>("menuReports"), "Export as &CSV...")->trigger();
            QCOMPARE(Dialogs::Testing::lastFileStart(), reports + name);
        }
        QVERIFY(QDir(reports).removeRecursively());
        WindowFixture f;
        f.trigger("actionTimesheet");
        f.child<TimesheetTab>("timesheetTab")->setCustomRange(m_day, m_day);
        Dialogs::Testing::setNextSaveFile({});
        menuAction(f.child<QMenu>("menuReports"), "Export as &CSV...")->trigger();
        QCOMPARE(Dialogs::Testing::lastFileStart(), documents + name);
        QVERIFY(QDir(documents).removeRecursively());
        Dialogs::Testing::setNextSaveFile({});
        menuAction(f.child<QMenu>("menuReports"), "Export as &CSV...")->trigger();
        QCOMPARE(Dialogs::Testing::lastFileStart(), QDir::homePath() + name);
        Prefs::store().remove(QLatin1String(Prefs::ExportFolder));
    }

    // Each interval's row: its billed time after the rule (15 minutes, up), how many
    // screenshots were taken in it, and where it comes from, in words.
    void intervalRowShowsItsEvidence_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("shots"); // taken inside it; one more at its end, outside
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<QString>("billed");
        QTest::addColumn<QString>("source");
        QTest::addRow("time at the computer") << "Desktop"
                                              << "Desktop" << 7 << 3 << false << "0:15"
                                              << "Captured";
        QTest::addRow("an absence answered as work") << "Away"
                                                     << "Work" << 20 << 0 << false << "0:30"
                                                     << "Answered";
        QTest::addRow("an absence not billed") << "Away"
                                               << "Break" << 5 << 0 << false << "0:00"
                                               << "Answered";
        QTest::addRow("a manual interval") << "Manual"
                                           << "Work" << 1 << 0 << false << "0:15"
                                           << "Manual";
        QTest::addRow("corrected by hand") << "Desktop"
                                           << "Desktop" << 10 << 2 << true << "0:15"
                                           << "Corrected";
    }

    void intervalRowShowsItsEvidence()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(int, minutes);
        QFETCH(int, shots);
        QFETCH(bool, corrected);
        QFETCH(QString, billed);
        QFETCH(QString, source);
        useRounding(15, true);
        const auto reset = qScopeGuard([] { Prefs::store().clear(); });
        WindowFixture f;
        const int tid = Rows::task(Rows::project(QStringLiteral("Alpha")), QStringLiteral("A1"));
        const qint64 begin = localSecs(m_day, 9, 0);
        const qint64 end = begin + minutes * 60;
        const int aid = Rows::activity(tid, begin, end, end - begin, title, type);
        QVERIFY(aid > 0);
        if (shots > 0)
            WindowFixture::addRows(shots, begin + 30);
        WindowFixture::addRows(1, end); // the next interval's
        if (corrected) {
            Storage::Interval changed = *Storage::RecordStore::interval(aid);
            changed.title = QStringLiteral("Review");
            QString error;
            QVERIFY2(f.context->corrections().edit(changed, &error), qPrintable(error));
        }
        f.trigger("actionTimesheet");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        tab->setCustomRange(m_day, m_day);
        QTreeWidgetItem *row = intervalRow(tab->findChild<QTreeWidget *>("timesheetTree"), 0, 0);
        QVERIFY(row);
        QCOMPARE(under(row, "Billed"), billed);
        QCOMPARE(under(row, "Screenshots"), QString::number(shots));
        QCOMPARE(under(row, "Source"), source);
        QCOMPARE(lockShown(row), QString());
    }

    // A total's billed time is the sum of its lines' as each was rounded (6 minutes, to
    // the nearest), not its own time rounded.
    void totalsAddTheLinesBilledTime()
    {
        useRounding(6, false);
        const auto reset = qScopeGuard([] { Prefs::store().clear(); });
        WindowFixture f;
        const int tid = Rows::task(Rows::project(QStringLiteral("Alpha")), QStringLiteral("A1"));
        for (const int start : {0, 10})
            QVERIFY(Rows::activity(tid, localSecs(m_day, 9, start), localSecs(m_day, 9, start + 4),
                                   240) > 0);
        f.trigger("actionTimesheet");
        auto *tab = f.child<TimesheetTab>("timesheetTab");
        tab->setCustomRange(m_day, m_day);
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        QTreeWidgetItem *project = tree->topLevelItem(0);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(under(project->child(0)->child(i), "Billed"), QStringLiteral("0:06"));
        for (const QTreeWidgetItem *total : {project, project->child(0), tree->topLevelItem(1)}) {
            QCOMPARE(under(total, "Billed"), QStringLiteral("0:12"));
            QCOMPARE(under(total, "Total"), QStringLiteral("0:08"));
        }
    }

    // Reports ▸ Mark as Invoiced locks the range shown once confirmed: its rows show the
    // lock, and a correction there is refused with the period named, the row left as it
    // was. Unlocked, the rows can be corrected again.
    void invoicedRangeRefusesCorrections()
    {
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        auto *unlock = f.child<QAction>("actionUnlockInvoiced");
        QVERIFY(!unlock->isEnabled());
        const QString day = DisplayText::date(m_day);

        Dialogs::Testing::setNextAnswer(QStringLiteral("Mark as Invoiced"));
        menuAction(f.child<QMenu>("menuReports"), "Mark as &Invoiced...")->trigger();
        const Dialogs::Shown asked = lastQuestion();
        QCOMPARE(asked.title, QStringLiteral("Mark as Invoiced"));
        QVERIFY2(asked.text.startsWith(QStringLiteral("Mark %1 as invoiced?").arg(day)),
                 qPrintable(asked.text));
        QCOMPARE(asked.defaultButton, QStringLiteral("Cancel"));
        const QList<Storage::InvoicedRange> periods = invoicedPeriods();
        QCOMPARE(periods.size(), 1);
        QCOMPARE(periods[0].begin, m_day.startOfDay().toSecsSinceEpoch());
        QCOMPARE(periods[0].end, m_day.addDays(1).startOfDay().toSecsSinceEpoch());
        QVERIFY(unlock->isEnabled());

        // Every row of the day shows the lock, naming the period.
        for (int project : {0, 1}) {
            QTreeWidgetItem *row = intervalRow(tree, project, 0);
            QVERIFY(row);
            QVERIFY2(lockShown(row).startsWith(QStringLiteral("Invoiced (%1)").arg(day)),
                     qPrintable(lockShown(row)));
        }

        // A deletion from the row's menu is refused, and the refusal is shown.
        const auto rows = [] { return Rows::value("SELECT Count(*) FROM activity").toInt(); };
        const int before = rows();
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        Dialogs::Testing::setNextAnswer(QStringLiteral("OK")); // the refusal, acknowledged
        rightClickRow(tree, intervalRow(tree, 1, 0), "&Delete Interval...");
        const Dialogs::Shown refused = lastQuestion();
        QVERIFY2(refused.text.startsWith(QStringLiteral("This touches the invoiced period ")) &&
                     refused.text.endsWith(QStringLiteral("; unlock it first.")),
                 qPrintable(refused.text));
        QCOMPARE(rows(), before);
        QVERIFY(lockShown(intervalRow(tree, 1, 0)).startsWith(QStringLiteral("Invoiced")));
        // An edit in its dialog likewise.
        QString editError;
        answerNextDialog<IntervalDialog>([&](IntervalDialog &dialog) {
            dialog.findChild<QComboBox *>("intervalTitle")->setEditText("Review");
            dialog.accept();
            editError = dialog.error();
        });
        rightClickRow(tree, intervalRow(tree, 1, 0), "&Edit Interval...");
        QVERIFY2(editError.startsWith(QStringLiteral("This touches the invoiced period ")),
                 qPrintable(editError));
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity WHERE title = 'Review'").toInt(), 0);

        // Unlocked after a question, the row can go.
        Dialogs::Testing::setNextAnswer(QStringLiteral("Unlock"));
        unlock->trigger();
        const Dialogs::Shown unlocking = lastQuestion();
        QVERIFY2(unlocking.text.startsWith(QStringLiteral("Unlock %1? Corrections will be "
                                                          "possible again")
                                               .arg(day)),
                 qPrintable(unlocking.text));
        QCOMPARE(unlocking.defaultButton, QStringLiteral("Cancel"));
        QVERIFY(invoicedPeriods().isEmpty());
        QVERIFY(!unlock->isEnabled());
        QCOMPARE(lockShown(intervalRow(tree, 1, 0)), QString());
        Dialogs::Testing::setNextAnswer(QStringLiteral("Delete Now"));
        rightClickRow(tree, intervalRow(tree, 1, 0), "&Delete Interval...");
        QCOMPARE(rows(), before - 1);
        QCOMPARE(forgetAnswers(), 0);
    }

    // Nothing is invoiced without a yes, nor a range that reaches time not booked yet: the
    // refusal is told as it was given.
    void markAsInvoicedRefused_data()
    {
        QTest::addColumn<bool>("today"); // else the booked day
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("told"); // the start of the message; empty: none
        QTest::addRow("cancelled") << false << "Cancel"
                                   << "";
        QTest::addRow("the range reaches the time not booked yet") << true << "Mark as Invoiced"
                                                                   << "The time from ";
    }

    void markAsInvoicedRefused()
    {
        QFETCH(bool, today);
        QFETCH(QString, answer);
        QFETCH(QString, told);
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        if (today)
            tab->setRange(ReportRange::Today);
        lastQuestion(); // forgets what was shown so far
        Dialogs::Testing::setNextAnswer(answer);
        if (!told.isEmpty())
            Dialogs::Testing::setNextAnswer(QStringLiteral("OK")); // the refusal, acknowledged
        f.trigger("actionMarkInvoiced");
        const QList<Dialogs::Shown> shown = Dialogs::Testing::takeShown();
        QCOMPARE(shown.size(), told.isEmpty() ? 1 : 2); // the question, then the refusal
        if (!told.isEmpty()) {
            QVERIFY2(shown[1].text.startsWith(told) &&
                         shown[1].text.endsWith(QStringLiteral("is not booked yet; it cannot be "
                                                               "invoiced.")),
                     qPrintable(shown[1].text));
        }
        QVERIFY(invoicedPeriods().isEmpty());
        QVERIFY(!f.child<QAction>("actionUnlockInvoiced")->isEnabled());
        QCOMPARE(forgetAnswers(), 0);
    }

    // History... lists what was done to a stored row, oldest first, each with the row
    // before and after, names and titles as typed; a task's row has none to show.
    void historyListsTheCorrections()
    {
        WindowFixture f;
        TimesheetTab *tab = openOnDay(f);
        auto *tree = tab->findChild<QTreeWidget *>("timesheetTree");
        const QString typed = QStringLiteral("<b>Review</b> & <i>call</i>");
        answerNextDialog<IntervalDialog>([&](IntervalDialog &dialog) {
            dialog.findChild<QComboBox *>("intervalTitle")->setEditText(typed);
            dialog.findChild<QDateTimeEdit *>("intervalEnd")
                ->setDateTime(QDateTime(m_day, QTime(12, 0)));
            dialog.accept();
        });
        rightClickRow(tree, intervalRow(tree, 1, 0), "&Edit Interval..."); // Beta's 11:00
        QCOMPARE(Rows::value("SELECT Count(*) FROM activity WHERE end = " +
                             QString::number(localSecs(m_day, 12, 0)))
                     .toInt(),
                 1);
        QList<QStringList> listed;
        answerNextDialog<HistoryDialog>([&](HistoryDialog &dialog) {
            auto *list = dialog.findChild<QTreeWidget *>("historyList");
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                listed << texts(list->topLevelItem(i), 4);
        });
        const QStringList offered =
            rightClickRow(tree, intervalRow(tree, 1, 0), QStringLiteral("&History..."));
        QVERIFY(offered.contains(QStringLiteral("&History...")));
        QCOMPARE(listed.size(), 1);
        const QString date = DisplayText::date(m_day);
        const auto at = [](int h, int m) {
            return QLocale().toString(QTime(h, m), DisplayText::timeFormat());
        };
        QCOMPARE(listed[0][1], QStringLiteral("Edit Interval"));
        QCOMPARE(listed[0][2],
                 QStringLiteral("%1 %2\u2013%3  B1  Desktop").arg(date, at(11, 0), at(12, 30)));
        QCOMPARE(listed[0][3],
                 QStringLiteral("%1 %2\u2013%3  B1  %4").arg(date, at(11, 0), at(12, 0), typed));
        QVERIFY2(listed[0][0].startsWith(DisplayText::date(QDate::currentDate())),
                 qPrintable(listed[0][0]));

        // Split afterwards: the first half lists both, oldest first.
        Dialogs::Testing::setNextDialog([](QDialog &dialog) { dialog.accept(); });
        rightClickRow(tree, intervalRow(tree, 1, 0), "&Split Interval...");
        listed.clear();
        answerNextDialog<HistoryDialog>([&](HistoryDialog &dialog) {
            auto *list = dialog.findChild<QTreeWidget *>("historyList");
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                listed << texts(list->topLevelItem(i), 4);
        });
        rightClickRow(tree, intervalRow(tree, 1, 0), QStringLiteral("&History..."));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0][1], QStringLiteral("Edit Interval"));
        QCOMPARE(listed[1][1], QStringLiteral("Split Interval"));
        QCOMPARE(listed[1][3].count('\n'), 1); // two rows after it

        // A task's row is no stored row.
        const QStringList forTask = rightClickRow(tree, tree->topLevelItem(1)->child(0));
        QVERIFY(!forTask.isEmpty());
        QVERIFY(!forTask.contains(QStringLiteral("&History...")));
        QCOMPARE(forgetAnswers(), 0);
    }
};

TOLVY_TEST_MAIN(TestTimesheetTab, QApplication)
#include "tst_timesheettab.moc"
