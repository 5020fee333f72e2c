#include "answers.h"
#include "core/displaytext.h"
#include "projectrows.h"
#include "reports/evidencebundle.h"
#include "reports/signingkey.h"
#include "reports/ziparchive.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "ui/activity/intervaldialog.h"
#include "ui/projects/tasktab.h"
#include "ui/projects/tasktabwidget.h"
#include "ui/reports/bundleexportdialog.h"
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>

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
                              "Export as &PDF...", "Export &Bundle..."}));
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
        QCOMPARE(entries, (QStringList{"&Edit Interval...", "&Move to Task...",
                                       "&Split Interval...", "Mer&ge with Next",
                                       "&Delete Interval...", "-", "&Add Manual Interval..."}));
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
            7);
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
        QCOMPARE(tree->columnCount(), 6);
        QCOMPARE(texts(tree->headerItem(), 6), (QStringList{"Project / Task", "Desktop", "Break",
                                                            "Total", "Billable", "Amount"}));
        QCOMPARE(tree->topLevelItemCount(), 3);
        QTreeWidgetItem *alpha = tree->topLevelItem(0);
        const auto billed = [](double hours, const char *shown) {
            return QStringLiteral("%1 (%2 h)")
                .arg(QLatin1String(shown), QLocale().toString(hours, 'f', 2));
        };
        QCOMPARE(texts(alpha, 5),
                 (QStringList{"Alpha", "1:00", "0:30", "1:30", billed(1, "1:00")}));
        QCOMPARE(alpha->text(5), QLocale().toString(60.0, 'f', 2));
        QCOMPARE(alpha->child(0)->text(0), QStringLiteral("A1"));
        QCOMPARE(alpha->child(0)->childCount(), 2);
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
        QTest::addRow("csv") << "Export as &CSV..."
                             << QByteArray(TimesheetExport::CsvHeader) + "\r\n2026-12-01,";
        QTest::addRow("json") << "Export as &JSON..."
                              << QByteArray("{\n    \"from\": \"2026-12-01");
        QTest::addRow("pdf") << "Export as &PDF..." << QByteArray("%PDF");
    }

    void exportFromTheMenu()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, begins);
        WindowFixture f;
        openOnDay(f);
        const QString path =
            testProfile().filePath(QStringLiteral("export-%1").arg(QTest::currentDataTag()));
        Dialogs::Testing::setNextSaveFile(path);
        menuAction(f.child<QMenu>("menuReports"), entry)->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.startsWith(begins), bytes.left(200).constData());
        QCOMPARE(f.status(), QStringLiteral("Timesheet saved as %1").arg(path));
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
        answerNextDialog<BundleExportDialog>([&](BundleExportDialog &dialog) {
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
    // also after a restart; a folder since removed is not offered.
    void exportStartsInTheLastFolder()
    {
        const QString name = QStringLiteral("/timesheet-2026-12-01-2026-12-01.csv");
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
        Prefs::store().remove(QLatin1String(Prefs::ExportFolder));
    }
};

TOLVY_TEST_MAIN(TestTimesheetTab, QApplication)
#include "tst_timesheettab.moc"
