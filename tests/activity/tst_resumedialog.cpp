#include "activity/activityrecorder.h"
#include "shown.h"
#include "storage/screenshotstore.h"
#include "testmain.h"
#include "ui/activity/resumedialog.h"
#include "ui/gallery/screenshotwindow.h"
#include "ui/gallery/thumbnailbutton.h"
#include "ui/projects/tasktabwidget.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QToolButton>

#include <ctime>

// The dialog of the running main window, against its real database, answered as the
// user would.
class TestResumeDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    resumeDialog *m_dialog = nullptr;
    QDateTime m_begin, m_end;

    template <typename T> T *child(const char *name)
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }
    void click(const char *button) { child<QAbstractButton>(button)->click(); }

    // Reports the absence and answers the question it brings up; false when none came up.
    template <typename Answer>
    [[nodiscard]] bool showAndAnswer(const QDateTime &begin, const QDateTime &end, Answer answer)
    {
        m_dialog->updateTime(begin, end);
        if (!m_dialog->isVisible())
            return false;
        answer();
        return !QTest::currentTestFailed();
    }

    static QList<QSqlRecord> awayRows()
    {
        QList<QSqlRecord> rows;
        QSqlQuery query(QStringLiteral("SELECT * FROM activity WHERE type = 'Away' ORDER BY aid"));
        while (query.next())
            rows << query.record();
        return rows;
    }

    static void exec(const QString &sql) { QVERIFY2(QSqlQuery().exec(sql), qPrintable(sql)); }

    // Three tasks in two projects, the active one (1, "Task #1") the oldest: each box lists
    // the newest first, so a box left as filled shows another task.
    static void twoClients()
    {
        exec(QStringLiteral("INSERT INTO tasks (title, pid, date_created) "
                            "VALUES ('Review', 1, 4000000000)"));
        exec(QStringLiteral("INSERT INTO projects (name, description, date_created) "
                            "VALUES ('Client B', '', 4000000000)"));
        exec(QStringLiteral("INSERT INTO tasks (title, pid, date_created) "
                            "VALUES ('Support', 2, 4000000001)"));
    }

    // What the boxes show: "project / task".
    QString shownTask()
    {
        return child<QComboBox>("projectComboxBox")->currentText() + QStringLiteral(" / ") +
               child<QComboBox>("taskComboBox")->currentText();
    }

    // What the question shows the user, as drawn.
    QImage drawn() { return m_dialog->grab().toImage(); }

    // A screenshot row at that second: its thumbnail of one colour, its full-size image the
    // same colour darker, both files in the test's profile; the thumbnail's name left empty
    // as the disk budget leaves it, when asked.
    static qint64 addShot(qint64 at, const QColor &colour, bool withThumbnail = true)
    {
        const QString base = testProfile().filePath(QStringLiteral("shot-%1").arg(at));
        QImage thumbnail(160, 90, QImage::Format_RGB32);
        thumbnail.fill(colour);
        QImage full(640, 360, QImage::Format_RGB32);
        full.fill(colour.darker(250));
        if (!thumbnail.save(base + QStringLiteral("-thumb.jpg")) ||
            !full.save(base + QStringLiteral(".jpg")))
            return -1;
        Storage::Screenshot shot;
        shot.windowName = QStringLiteral("<b>Invoice</b> & <img src=x> \u2014 Editor");
        shot.filename = base + QStringLiteral(".jpg");
        shot.thumbnailFilename = withThumbnail ? base + QStringLiteral("-thumb.jpg") : QString();
        shot.dateCreated = at;
        shot.dateModified = at;
        return Storage::ScreenshotStore::insert(shot);
    }

    // Whether most of area (in image's coordinates) is of that colour, as JPEG keeps it.
    static bool filledWith(const QImage &image, const QRect &area, const QColor &colour)
    {
        if (area.isEmpty())
            return false;
        qint64 near = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                near += qAbs(pixel.red() - colour.red()) < 40 &&
                        qAbs(pixel.green() - colour.green()) < 40 &&
                        qAbs(pixel.blue() - colour.blue()) < 40;
            }
        }
        return near * 10 >= qint64(area.width()) * area.height() * 8;
    }

    // Whether any pixel of image is that colour, as JPEG keeps it.
    static bool anywhere(const QImage &image, const QColor &colour)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (qAbs(pixel.red() - colour.red()) < 30 &&
                    qAbs(pixel.green() - colour.green()) < 30 &&
                    qAbs(pixel.blue() - colour.blue()) < 30)
                    return true;
            }
        }
        return false;
    }

    // The picture of a thumbnail button within the dialog.
    QRect pictureOf(const Gallery::ThumbnailButton *button)
    {
        const QRect picture = button->pictureRect();
        return QRect(button->mapTo(m_dialog, picture.topLeft()), picture.size())
            .adjusted(3, 3, -3, -3); // inside its frame
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        m_dialog = m_f->window->findChild<resumeDialog *>();
        QVERIFY(m_dialog);
        // Whole seconds, as the record reports them.
        m_end = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60);
        m_begin = m_end.addSecs(-1606);
    }

    void cleanup() { m_f.reset(); }

    void workWithTheSameTask()
    {
        QSignalSpy changed(m_dialog, &resumeDialog::taskChangedSignal);
        QSignalSpy added(&m_f->context->recorder(), &ActivityRecorder::booked);
        bool shownRange = false;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            shownRange = child<QDateTimeEdit>("beginTime")->dateTime() == m_begin &&
                         child<QDateTimeEdit>("endTime")->dateTime() == m_end &&
                         child<QDateTimeEdit>("beginTime")->minimumDateTime() == m_begin &&
                         child<QDateTimeEdit>("endTime")->maximumDateTime() == m_end;
            child<QPlainTextEdit>("description")->setPlainText(QStringLiteral("Planning; 'x'"));
            click("btnWork");
        }));
        QVERIFY(shownRange);
        QVERIFY(!m_dialog->isVisible());
        const QList<QSqlRecord> rows = awayRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("tid").toInt(), 1);
        QCOMPARE(rows[0].value("begin").toLongLong(), m_begin.toSecsSinceEpoch());
        QCOMPARE(rows[0].value("end").toLongLong(), m_end.toSecsSinceEpoch());
        QCOMPARE(rows[0].value("length").toLongLong(), 1606);
        QCOMPARE(rows[0].value("title").toString(), QStringLiteral("Work"));
        QCOMPARE(rows[0].value("description").toString(), QStringLiteral("Planning; 'x'"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added[0][0].toInt(), rows[0].value("aid").toInt());
    }

    // Every question starts at the task active then, whatever was added, renamed or
    // deleted since the last one; answered with the boxes as shown, it stays active.
    void boxesShowTheActiveTask_data()
    {
        QTest::addColumn<QStringList>("change"); // made while the dialog is hidden
        QTest::addColumn<int>("activate");       // made active in the main window meanwhile
        QTest::addColumn<QString>("shown");      // in the boxes at the second question
        QTest::addRow("nothing") << QStringList() << 0 << "Default project / Task #1";
        QTest::addRow("a newer project and task added")
            << QStringList{"INSERT INTO projects (name, description, date_created) "
                           "VALUES ('Client C', '', 4000000100)",
                           "INSERT INTO tasks (title, pid, date_created) "
                           "VALUES ('Triage', 3, 4000000100)"}
            << 0 << "Default project / Task #1";
        QTest::addRow("its project renamed")
            << QStringList{"UPDATE projects SET name = 'Client A' WHERE pid = 1"} << 0
            << "Client A / Task #1";
        QTest::addRow("the task renamed")
            << QStringList{"UPDATE tasks SET title = 'Design' WHERE tid = 1"} << 0
            << "Default project / Design";
        QTest::addRow("the newest project deleted")
            << QStringList{"DELETE FROM tasks WHERE pid = 2", "DELETE FROM projects WHERE pid = 2"}
            << 0 << "Default project / Task #1";
        QTest::addRow("a newer task of its project deleted")
            << QStringList{"DELETE FROM tasks WHERE tid = 2"} << 0 << "Default project / Task #1";
        QTest::addRow("another made active in the main window")
            << QStringList() << 3 << "Client B / Support";
    }

    void boxesShowTheActiveTask()
    {
        QFETCH(QStringList, change);
        QFETCH(int, activate);
        QFETCH(QString, shown);
        twoClients();
        QSignalSpy changed(m_dialog, &resumeDialog::taskChangedSignal);
        QString first, second;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            first = shownTask();
            click("btnWork");
        }));
        for (const QString &sql : change)
            exec(sql);
        if (activate > 0)
            Q_EMIT m_f->window->findChild<TaskTabWidget *>()->activateTask(activate);
        QVERIFY(showAndAnswer(m_end.addSecs(100), m_end.addSecs(200), [&] {
            second = shownTask();
            click("btnOther");
        }));
        QCOMPARE(first, QStringLiteral("Default project / Task #1"));
        QCOMPARE(second, shown);
        QCOMPARE(changed.count(), 0);
        const int active = activate > 0 ? activate : 1;
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")),
                 active);
        QCOMPARE(m_dialog->currentTaskTid(), active);
        const QList<QSqlRecord> rows = awayRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value("tid").toInt(), 1);
        QCOMPARE(rows[1].value("tid").toInt(), active);
    }

    // A task picked with the keyboard becomes active once the question is answered, and
    // the next question starts at it.
    void pickedByHandBecomesActive_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("picked"); // what the boxes show after the key
        QTest::addColumn<int>("pickedTid");
        // Newest first: one up from the active task is the newer task or project.
        QTest::addRow("another task of its project") << "taskComboBox"
                                                     << "Default project / Review" << 2;
        QTest::addRow("another project") << "projectComboxBox"
                                         << "Client B / Support" << 3;
    }

    void pickedByHandBecomesActive()
    {
        QFETCH(QString, box);
        QFETCH(QString, picked);
        QFETCH(int, pickedTid);
        twoClients();
        QString before, after, next;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            before = shownTask();
            QTest::keyClick(child<QComboBox>(qPrintable(box)), Qt::Key_Up);
            after = shownTask();
            click("btnBreak");
        }));
        QCOMPARE(before, QStringLiteral("Default project / Task #1"));
        QCOMPARE(after, picked);
        QCOMPARE(awayRows().value(0).value("tid").toInt(), 1); // the task that ran
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")),
                 pickedTid);
        QVERIFY(showAndAnswer(m_end.addSecs(100), m_end.addSecs(200), [&] {
            next = shownTask();
            click("btnWork");
        }));
        QCOMPARE(next, picked);
        QCOMPARE(awayRows().value(1).value("tid").toInt(), pickedTid);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")),
                 pickedTid);
    }

    // Minimized and brought back, the question is the one the user left: what was picked
    // and typed is still there.
    void restoredFromMinimizedKeepsTheAnswer()
    {
        twoClients();
        QString shown, typed;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            QTest::keyClick(child<QComboBox>("taskComboBox"), Qt::Key_Up);
            child<QPlainTextEdit>("description")->setPlainText(QStringLiteral("Call with Anna"));
            m_dialog->setWindowState(Qt::WindowMinimized);
            m_dialog->setWindowState(Qt::WindowNoState);
            shown = shownTask();
            typed = child<QPlainTextEdit>("description")->toPlainText();
            click("btnWork");
        }));
        QCOMPARE(shown, QStringLiteral("Default project / Review"));
        QCOMPARE(typed, QStringLiteral("Call with Anna"));
        QCOMPARE(awayRows().value(0).value("description").toString(), typed);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 2);
    }

    // The absence goes to the task that was active, or, ticked, to the one picked; either
    // way the picked one becomes active.
    void workWithAnotherTask_data()
    {
        QTest::addColumn<bool>("bookToSelected");
        QTest::addColumn<int>("bookedTid");
        QTest::addRow("to the task that was active") << false << 1;
        QTest::addRow("to the picked task") << true << 2;
    }

    void workWithAnotherTask()
    {
        QFETCH(bool, bookToSelected);
        QFETCH(int, bookedTid);
        exec(QStringLiteral("INSERT INTO projects (name, description, date_created) "
                            "VALUES ('Client B', '', 4000000000)"));
        exec(
            QStringLiteral("INSERT INTO tasks (title, pid, date_created) VALUES ('Report', 2, 5)"));
        QSignalSpy changed(m_dialog, &resumeDialog::taskChangedSignal);
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            auto *projects = child<QComboBox>("projectComboxBox");
            projects->setCurrentIndex(projects->findData(2));
            auto *tasks = child<QComboBox>("taskComboBox");
            tasks->setCurrentIndex(tasks->findData(2));
            if (bookToSelected)
                click("bookToSelected");
            click("btnWork");
        }));
        const QList<QSqlRecord> rows = awayRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("tid").toInt(), bookedTid);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toInt(), 2);
        QCOMPARE(changed[0][1].toInt(), 2);
        QCOMPARE(m_dialog->currentTaskTid(), 2);
        // And the main window made it the one active task.
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM tasks WHERE active = 1")),
                 1);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 2);
        // The next absence is asked about afresh.
        bool ticked = true;
        QVERIFY(showAndAnswer(m_end, m_end.addSecs(60), [&] {
            ticked = child<QAbstractButton>("bookToSelected")->isChecked();
            click("btnNothing");
        }));
        QVERIFY(!ticked);
    }

    // The question is about time the task then active was running. Whatever happens to
    // the active task while it is up, the absence is booked to that task, and the dialog
    // follows only a change that was stored.
    void theTaskThatRanKeepsTheAbsence_data()
    {
        QTest::addColumn<bool>("refused"); // the database refuses a change of active task
        QTest::addColumn<bool>("pickedHere");
        QTest::addColumn<int>("activeAfter");
        QTest::addRow("made active in the main window meanwhile") << false << false << 2;
        QTest::addRow("picked here, the change refused") << true << true << 1;
    }
    void theTaskThatRanKeepsTheAbsence()
    {
        QFETCH(bool, refused);
        QFETCH(bool, pickedHere);
        QFETCH(int, activeAfter);
        exec(QStringLiteral("INSERT INTO tasks (title, pid, date_created) VALUES ('Next', 1, 5)"));
        if (refused) {
            exec(QStringLiteral("CREATE TRIGGER no BEFORE UPDATE OF active ON tasks BEGIN "
                                "SELECT RAISE(ABORT, 'database is locked'); END"));
        }
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            if (pickedHere) {
                auto *tasks = child<QComboBox>("taskComboBox");
                tasks->setCurrentIndex(tasks->findData(2));
            } else {
                Q_EMIT m_f->window->findChild<TaskTabWidget *>()->activateTask(2);
            }
            click("btnWork");
        }));
        QCOMPARE(awayRows().size(), 1);
        QCOMPARE(awayRows()[0].value("tid").toInt(), 1);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")),
                 activeAfter);
        QCOMPARE(m_dialog->currentTaskTid(), activeAfter);
        // The next absence goes to the task that is active now, and only to it.
        QVERIFY(showAndAnswer(m_end.addSecs(100), m_end.addSecs(200), [&] { click("btnBreak"); }));
        QCOMPARE(awayRows().size(), 2);
        QCOMPARE(awayRows()[1].value("tid").toInt(), activeAfter);
    }

    // Another dialog of the program waits for its answer when the user comes back: the
    // question comes on top of it and takes the clicks, or it could not be answered.
    void answerableWhileAnotherDialogWaits()
    {
        QDialog waiting(m_f->window.get());
        waiting.setWindowModality(Qt::ApplicationModal);
        waiting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&waiting));
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        QCOMPARE(QApplication::activeModalWidget(), m_dialog);
        auto *work = child<QAbstractButton>("btnWork");
        QTest::mouseClick(work, Qt::LeftButton, {}, work->rect().center());
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(awayRows().size(), 1);
        QCOMPARE(awayRows()[0].value("title").toString(), QStringLiteral("Work"));
        QCOMPARE(QApplication::activeModalWidget(), &waiting);
    }

    // A menu open at the return stays open for the key typed next; the question comes up
    // once the menu is closed.
    void questionWaitsForAnOpenMenu()
    {
        m_f->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));
        auto *menu = m_f->child<QMenu>("menuReports");
        menu->popup(m_f->window->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        m_dialog->updateTime(m_begin, m_end);
        QTest::qWait(300);
        QVERIFY(menu->isVisible());
        QVERIFY(!m_dialog->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!menu->isVisible());
        QTRY_VERIFY(m_dialog->isVisible());
        QCOMPARE(m_dialog->pendingAbsences(), 1);
    }

    // One absence spent two ways: the answer's title up to the split, the title chosen
    // beside it after; with two absences the split falls into one of them or between.
    void splitBooksTwoTitles_data()
    {
        QTest::addColumn<int>("splitAt"); // seconds after the first absence began
        QTest::addColumn<bool>("second"); // a second absence reported while asked
        QTest::addColumn<QString>("rows");
        QTest::addRow("within the absence") << 600 << false << "0-600 Work, 600-1606 Break";
        QTest::addRow("between two absences") << 1620 << true << "0-1606 Work, 1636-1651 Break";
        QTest::addRow("within the second absence")
            << 1640 << true << "0-1606 Work, 1636-1640 Work, 1640-1651 Break";
    }
    void splitBooksTwoTitles()
    {
        QFETCH(int, splitAt);
        QFETCH(bool, second);
        QFETCH(QString, rows);
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            if (second)
                m_dialog->updateTime(m_end.addSecs(30), m_end.addSecs(45));
            child<QCheckBox>("splitBox")->click();
            child<QDateTimeEdit>("splitTime")->setDateTime(m_begin.addSecs(splitAt));
            child<QComboBox>("splitTitle")->setCurrentText(QStringLiteral("Break"));
            click("btnWork");
        }));
        QStringList booked;
        for (const QSqlRecord &row : awayRows()) {
            const qint64 begin = row.value("begin").toLongLong() - m_begin.toSecsSinceEpoch();
            const qint64 end = row.value("end").toLongLong() - m_begin.toSecsSinceEpoch();
            QCOMPARE(row.value("length").toLongLong(), end - begin);
            booked << QStringLiteral("%1-%2 %3")
                          .arg(begin)
                          .arg(end)
                          .arg(row.value("title").toString());
        }
        QCOMPARE(booked.join(QStringLiteral(", ")), rows);
        // The next question starts without a split.
        m_dialog->updateTime(m_end.addSecs(100), m_end.addSecs(200));
        QVERIFY(!child<QCheckBox>("splitBox")->isChecked());
        QVERIFY(!child<QDateTimeEdit>("splitTime")->isEnabled());
        click("btnNothing");
    }

    void saveNeedsATitle()
    {
        bool stayedOpen = false;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            child<QPlainTextEdit>("description")->setPlainText(QStringLiteral("sandwich"));
            QVERIFY(child<QPushButton>("btnSave")->isEnabled());
            click("btnSave"); // the title is empty
            stayedOpen = m_dialog->isVisible();
            child<QComboBox>("title")->lineEdit()->setText(QStringLiteral("Lunch 🥪"));
            click("btnSave");
        }));
        QVERIFY(stayedOpen);
        QCOMPARE(awayRows().size(), 1);
        QCOMPARE(awayRows()[0].value("title").toString(), QStringLiteral("Lunch 🥪"));
    }

    void typedTextIsStoredExactly_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addRow("quotes") << R"(Ann's "call")"
                                << R"(said "no", then 'yes' \ `ok`)";
        QTest::addRow("SQL") << "x'); DROP TABLE activity; --"
                             << "'; UPDATE tasks SET active = 0; SELECT '";
        QTest::addRow("10,000 characters")
            << QString(u"Zoë 🙂 שלום "_qs).repeated(1000).left(10000)
            << QString(u"line 🙂\n"_qs).repeated(1250);
        QTest::addRow("emoji") << u"Lunch 👩‍👩‍👧 🇩🇪"_qs
                               << u"🥪🥤 and 👍🏽"_qs;
        QTest::addRow("right-to-left") << u"استراحة غداء"_qs << u"הפסקה \u202eקצרה"_qs;
    }

    void typedTextIsStoredExactly()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QString shown;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            child<QPlainTextEdit>("description")->setPlainText(description);
            child<QComboBox>("title")->lineEdit()->setText(title);
            shown = child<QComboBox>("title")->currentText();
            click("btnSave");
        }));
        QCOMPARE(shown, title);
        const int tables =
            WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE type = "
                                               "'table' AND name <> 'sqlite_sequence'"));
        const QList<QSqlRecord> rows = awayRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("title").toString(), title);
        QCOMPARE(rows[0].value("description").toString(), description);
        // No statement was changed by the text: the tables and the active task are as before.
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT Count(*) FROM sqlite_master WHERE type "
                                                    "= 'table' AND name <> 'sqlite_sequence'")),
                 tables);
        QCOMPARE(WindowFixture::rows(QStringLiteral("SELECT tid FROM tasks WHERE active = 1")), 1);
    }

    void typedTitleGoesOnTopAndPresetsStillBook()
    {
        QString first;
        bool stayedOpen = false;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            child<QPlainTextEdit>("description")->setPlainText(QStringLiteral("with notes"));
            auto *title = child<QComboBox>("title");
            title->lineEdit()->setText(QStringLiteral("Call with Anna"));
            // Enter confirms the title; it does not press Save.
            QTest::keyClick(title->lineEdit(), Qt::Key_Return);
            first = title->itemText(0);
            stayedOpen = m_dialog->isVisible();
            click("btnWork");
        }));
        QCOMPARE(first, QStringLiteral("Call with Anna"));
        QVERIFY(stayedOpen);
        QCOMPARE(awayRows().size(), 1);
        QCOMPARE(awayRows()[0].value("title").toString(), QStringLiteral("Work"));
    }

    void escapeIsNothing()
    {
        QVERIFY(showAndAnswer(m_begin, m_end, [&] { QTest::keyClick(m_dialog, Qt::Key_Escape); }));
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(awayRows().size(), 0);
        // Dismissed seconds are answered too: the same report does not bring it back.
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(!m_dialog->isVisible());
    }

    void withoutProjectsOnlyNothingLeaves()
    {
        exec(QStringLiteral("DELETE FROM projects"));
        bool stayedOpen = false;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            for (const char *button : {"btnWork", "btnBreak", "btnOther", "btnNotAway"})
                click(button);
            m_dialog->close(); // the window's close button
            stayedOpen = m_dialog->isVisible();
            click("btnNothing");
        }));
        QVERIFY(stayedOpen);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(awayRows().size(), 0);
    }

    // While the dialog waits, the user may work or go idle again: "To" stays where the
    // reported absence ended, so the row covers no second of use.
    void toNeverMovesByItself()
    {
        QDateTime shownTo;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            m_f->ws->idleMs = 0;
            for (int i = 0; i < 700; ++i) {
                m_f->clock.advanceSecs(1);
                m_f->tick();
            }
            m_f->ws->idleMs = 30000;
            m_f->clock.advanceSecs(1);
            m_f->tick();
            shownTo = child<QDateTimeEdit>("endTime")->dateTime();
            click("btnBreak");
        }));
        QCOMPARE(shownTo, m_end);
        QCOMPARE(awayRows()[0].value("title").toString(), QStringLiteral("Break"));
        QCOMPARE(awayRows()[0].value("end").toLongLong(), m_end.toSecsSinceEpoch());
        QCOMPARE(awayRows()[0].value("length").toLongLong(), 1606);
    }

    // With no active task the absence goes to the task picked in the dialog; a row for a
    // task that does not exist is never stored.
    void noActiveTaskBooksToThePickedTask()
    {
        exec(QStringLiteral("UPDATE tasks SET active = 0"));
        m_f->restart();
        m_dialog = m_f->window->findChild<resumeDialog *>();
        QCOMPARE(m_dialog->currentTaskTid(), -1);
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            auto *projects = child<QComboBox>("projectComboxBox");
            projects->setCurrentIndex(projects->findData(1));
            auto *tasks = child<QComboBox>("taskComboBox");
            tasks->setCurrentIndex(tasks->findData(1));
            click("btnWork");
        }));
        QCOMPARE(awayRows().size(), 1);
        QCOMPARE(awayRows()[0].value("tid").toInt(), 1);
        QCOMPARE(WindowFixture::rows(QStringLiteral(
                     "SELECT Count(*) FROM activity WHERE tid NOT IN (SELECT tid FROM tasks)")),
                 0);
    }

    // The autumn change in Berlin: 02:30 CEST to 02:40 CET is 70 minutes, though the clock
    // shows 10. The row keeps the absolute times.
    void absenceAcrossTheDaylightSavingChange()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const auto restore = qScopeGuard([&] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        // 2026-10-25 00:30 and 01:40 UTC.
        const QDateTime begin = QDateTime::fromSecsSinceEpoch(1792888200);
        const QDateTime end = QDateTime::fromSecsSinceEpoch(1792892400);
        QString summary;
        QVERIFY(showAndAnswer(begin, end, [&] {
            summary = child<QLabel>("summary")->text();
            click("btnWork");
        }));
        // The times of day as the clock showed them: 70 minutes from 02:30 to 02:40.
        const QLocale locale;
        QCOMPARE(summary, QStringLiteral("Away 1 h 10 min, %1\u2013%2")
                              .arg(locale.toString(QTime(2, 30), QLocale::ShortFormat),
                                   locale.toString(QTime(2, 40), QLocale::ShortFormat)));
        const QSqlRecord row = awayRows().value(0);
        QCOMPARE(row.value("begin").toLongLong(), 1792888200);
        QCOMPARE(row.value("end").toLongLong(), 1792892400);
        QCOMPARE(row.value("length").toLongLong(), 4200);
    }

    void absenceAcrossMidnight()
    {
        const QDate day = QDate::currentDate().addDays(-2);
        const QDateTime begin(day, QTime(23, 50)), end(day.addDays(1), QTime(0, 10));
        QDateTime from;
        QVERIFY(showAndAnswer(begin, end, [&] {
            auto *edit = child<QDateTimeEdit>("beginTime");
            edit->setDateTime(QDateTime(day, QTime(23, 55)));
            from = edit->dateTime();
            click("btnPersonal");
        }));
        QCOMPARE(from, QDateTime(day, QTime(23, 55)));
        const QSqlRecord row = awayRows().value(0);
        QCOMPARE(row.value("begin").toLongLong(), QDateTime(day, QTime(23, 55)).toSecsSinceEpoch());
        QCOMPARE(row.value("end").toLongLong(), end.toSecsSinceEpoch());
        QCOMPARE(row.value("length").toLongLong(), 15 * 60);
    }

    void fromLaterThanToIsRefused()
    {
        bool stayedOpen = false;
        QString said;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            child<QDateTimeEdit>("beginTime")->setDateTime(m_begin.addSecs(500));
            child<QDateTimeEdit>("endTime")->setDateTime(m_begin.addSecs(100));
            click("btnWork");
            stayedOpen = m_dialog->isVisible();
            said = child<QLabel>("message")->text();
            click("btnNothing");
        }));
        QVERIFY(stayedOpen);
        QVERIFY(!said.isEmpty());
        QCOMPARE(awayRows().size(), 0);
    }

    void answeredSecondsAreNotAskedAgain()
    {
        QVERIFY(showAndAnswer(m_begin, m_end, [&] { click("btnWork"); }));
        QCOMPARE(awayRows().size(), 1);

        // The same absence reported once more, a little longer: only the rest is asked.
        QDateTime from;
        QVERIFY(showAndAnswer(m_end.addSecs(-100), m_end.addSecs(20), [&] {
            from = child<QDateTimeEdit>("beginTime")->dateTime();
            click("btnBreak");
        }));
        QCOMPARE(from, m_end);
        QCOMPARE(awayRows().size(), 2);
        QCOMPARE(awayRows()[1].value("begin").toLongLong(), m_end.toSecsSinceEpoch());

        // Nothing left to ask: the dialog does not come up.
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(awayRows().size(), 2);
    }

    // The button that answered went away under the pointer; at the next question it
    // looks like the others, not chosen.
    void answeredButtonLooksNormalNextTime()
    {
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            child<QToolButton>("btnWork")->setAttribute(Qt::WA_UnderMouse); // the pointer on it
            click("btnWork");
        }));
        bool underMouse = true;
        QVERIFY(showAndAnswer(m_end.addSecs(100), m_end.addSecs(200), [&] {
            underMouse = child<QToolButton>("btnWork")->testAttribute(Qt::WA_UnderMouse);
            click("btnNothing");
        }));
        QVERIFY(!underMouse);
    }

    // The user came back, worked 30 s with the dialog up, left again and came back: two
    // absences, each its own row with the answer, and the 30 s of use in neither.
    void secondAbsenceWhileShownIsItsOwnRow_data()
    {
        QTest::addColumn<int>("narrowFrom"); // seconds the user moves From on; 0: not at all
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("rows");
        QTest::addRow("as reported") << 0 << "2 absences, 27 min 1 s"
                                     << "0-1606 1636-1651";
        QTest::addRow("From narrowed within the first") << 600 << "2 absences, 17 min 1 s"
                                                        << "600-1606 1636-1651";
        QTest::addRow("From narrowed to whole minutes") << 421 << "2 absences, 20 min"
                                                        << "421-1606 1636-1651";
        QTest::addRow("From narrowed past the first") << 1640 << "Away 11 s, {from}\u2013{to}"
                                                      << "1640-1651";
    }

    void secondAbsenceWhileShownIsItsOwnRow()
    {
        QFETCH(int, narrowFrom);
        QFETCH(QString, summary);
        QFETCH(QString, rows);
        bool stillAsking = false;
        QDateTime from, to;
        QString shownSummary;
        QVERIFY(showAndAnswer(m_begin, m_end, [&] {
            m_dialog->updateTime(m_end.addSecs(30), m_end.addSecs(45));
            stillAsking = m_dialog->isVisible(); // one question, still up
            from = child<QDateTimeEdit>("beginTime")->dateTime();
            to = child<QDateTimeEdit>("endTime")->dateTime();
            if (narrowFrom > 0)
                child<QDateTimeEdit>("beginTime")->setDateTime(m_begin.addSecs(narrowFrom));
            shownSummary = child<QLabel>("summary")->text();
            click("btnOther");
        }));
        QVERIFY(stillAsking);
        QCOMPARE(from, m_begin);
        QCOMPARE(to, m_end.addSecs(45));
        const auto at = [](const QDateTime &time) {
            return QLocale().toString(time.time(), QLocale::ShortFormat);
        };
        summary.replace("{from}", at(m_begin.addSecs(narrowFrom)))
            .replace("{to}", at(m_end.addSecs(45)));
        QCOMPARE(shownSummary, summary);
        QStringList booked;
        for (const QSqlRecord &row : awayRows()) {
            const qint64 begin = row.value("begin").toLongLong() - m_begin.toSecsSinceEpoch();
            const qint64 end = row.value("end").toLongLong() - m_begin.toSecsSinceEpoch();
            QCOMPARE(row.value("length").toLongLong(), end - begin);
            QCOMPARE(row.value("title").toString(), QStringLiteral("Other"));
            booked << QStringLiteral("%1-%2").arg(begin).arg(end);
        }
        QCOMPARE(booked.join(' '), rows);
    }

    // Beside the question, the last screenshot before the absence and the first after it,
    // each with its time; one that is not there, or whose thumbnail is gone, is not shown,
    // and with neither there is nothing beside the question at all.
    void screenshotsBesideTheQuestion_data()
    {
        QTest::addColumn<QStringList>("shots"); // "b-40 red": 40 s before the absence
        QTest::addColumn<QString>("before");    // the colour shown first; empty: none
        QTest::addColumn<QString>("after");
        QTest::addRow("both, between older and later ones")
            << QStringList{"b-900 green", "b-40 red", "e+0 blue", "e+300 yellow"} << "red"
            << "blue";
        QTest::addRow("only before") << QStringList{"b-600 red"} << "red"
                                     << "";
        QTest::addRow("only after") << QStringList{"e+25 blue"} << ""
                                    << "blue";
        QTest::addRow("none") << QStringList{} << ""
                              << "";
        QTest::addRow("the last before has lost its thumbnail")
            << QStringList{"b-900 green", "b-40 red nothumb", "e+5 blue"} << ""
            << "blue";
        QTest::addRow("at the second the absence begins is after it began")
            << QStringList{"b-60 red", "b+0 green"} << "red"
            << "";
    }

    void screenshotsBesideTheQuestion()
    {
        QFETCH(QStringList, shots);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QVERIFY(QSqlQuery().exec(QStringLiteral("DELETE FROM screenshots")));
        QMap<QString, qint64> times; // colour: its second
        for (const QString &shot : shots) {
            const QStringList parts = shot.split(' ');
            const qint64 base =
                parts[0].startsWith('b') ? m_begin.toSecsSinceEpoch() : m_end.toSecsSinceEpoch();
            const qint64 at = base + parts[0].mid(1).toLongLong();
            QVERIFY(addShot(at, QColor(parts[1]), !parts.contains("nothumb")) > 0);
            times[parts[1]] = at;
        }
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        auto *evidence = child<QWidget>("evidence");
        auto *first = child<Gallery::ThumbnailButton>("shotBefore");
        auto *second = child<Gallery::ThumbnailButton>("shotAfter");
        const QImage image = drawn();
        QCOMPARE(evidence->isVisible(), !before.isEmpty() || !after.isEmpty());
        for (const auto &[button, colour] : {std::pair(first, before), std::pair(second, after)}) {
            QCOMPARE(button->isVisible(), !colour.isEmpty());
            if (colour.isEmpty())
                continue;
            QVERIFY2(filledWith(image, pictureOf(button), QColor(colour)), qPrintable(colour));
            QCOMPARE(button->text(),
                     QLocale().toString(QDateTime::fromSecsSinceEpoch(times[colour]).time(),
                                        DisplayText::timeFormat()));
            // The other program's title, shown as it was typed.
            QCOMPARE(shownText(button->toolTip()),
                     QStringLiteral("<b>Invoice</b> & <img src=x> \u2014 Editor"));
        }
        // Neither an older nor a later screenshot is drawn, nor one without a thumbnail.
        for (const char *other : {"green", "yellow"})
            QVERIFY2(!anywhere(image, QColor(other)), other);
        if (before.isEmpty() && shots.join(' ').contains("red"))
            QVERIFY(!anywhere(image, QColor("red")));
        click("btnNothing");
    }

    // A click on a picture opens the screenshot it stands for, full size, in a viewer.
    void clickedPictureOpensTheViewer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("colour"); // of the screenshot opened
        QTest::addRow("before") << "shotBefore"
                                << "red";
        QTest::addRow("after") << "shotAfter"
                               << "blue";
    }

    void clickedPictureOpensTheViewer()
    {
        QFETCH(QString, button);
        QFETCH(QString, colour);
        const qint64 red = addShot(m_begin.toSecsSinceEpoch() - 30, QColor("red"));
        const qint64 blue = addShot(m_end.toSecsSinceEpoch() + 10, QColor("blue"));
        QVERIFY(red > 0 && blue > 0);
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        QVERIFY(!m_dialog->findChild<Gallery::ScreenshotWindow *>());
        auto *picture = child<Gallery::ThumbnailButton>(qPrintable(button));
        QTest::mouseClick(m_dialog->windowHandle(), Qt::LeftButton, {},
                          picture->mapTo(m_dialog, picture->pictureRect().center()));
        auto *viewer = m_dialog->findChild<Gallery::ScreenshotWindow *>();
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QCOMPARE(viewer->screenshot().sid, colour == "red" ? red : blue);
        const QImage shown = viewer->view()->viewport()->grab().toImage();
        const QRect middle(shown.width() / 2 - 20, shown.height() / 2 - 20, 40, 40);
        QVERIFY2(filledWith(shown, middle, QColor(colour).darker(250)), qPrintable(colour));
        // Still the question it was: answered, it goes and the viewer with it.
        QVERIFY(m_dialog->isVisible());
        click("btnNothing");
        QVERIFY(!viewer->isVisible());
    }

    // The pictures take no room of the answer's: its buttons stay where they are, so a
    // click aimed at them as laid out without pictures lands on them.
    void picturesMoveNoButton()
    {
        const auto places = [this] {
            QStringList where;
            for (QWidget *widget : m_dialog->findChildren<QWidget *>()) {
                if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget))
                    if (!qobject_cast<Gallery::ThumbnailButton *>(widget) && widget->isVisible())
                        where << widget->objectName() + QLatin1Char('@') +
                                     QString::number(widget->mapTo(m_dialog, QPoint()).x()) +
                                     QLatin1Char(',') +
                                     QString::number(widget->mapTo(m_dialog, QPoint()).y());
            }
            where.sort();
            return where;
        };
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        const QSize size = m_dialog->size();
        const QStringList without = places();
        click("btnNothing");
        QVERIFY(addShot(m_end.toSecsSinceEpoch() + 50, QColor("red")) > 0);
        QVERIFY(addShot(m_end.toSecsSinceEpoch() + 400, QColor("blue")) > 0);
        m_dialog->updateTime(m_end.addSecs(100), m_end.addSecs(200));
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        m_dialog->resize(size);
        QTest::qWait(0);
        QVERIFY(child<Gallery::ThumbnailButton>("shotBefore")->isVisible());
        QVERIFY(child<Gallery::ThumbnailButton>("shotAfter")->isVisible());
        QVERIFY(!child<Gallery::ThumbnailButton>("shotBefore")->pictureRect().isEmpty());
        QCOMPARE(places(), without);
        click("btnNothing");
    }

    // The first screenshot after the return is taken while the question is up: it comes
    // beside the question as it is stored.
    void screenshotAfterTheReturnComesWhileAsked()
    {
        QVERIFY(addShot(m_begin.toSecsSinceEpoch() - 30, QColor("red")) > 0);
        m_dialog->updateTime(m_begin, m_end);
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        auto *after = child<Gallery::ThumbnailButton>("shotAfter");
        QVERIFY(!after->isVisible());
        const qint64 sid = addShot(m_end.toSecsSinceEpoch() + 20, QColor("blue"));
        m_dialog->screenshotStored();
        QVERIFY(after->isVisible());
        QCOMPARE(after->screenshot().sid, sid);
        QVERIFY(filledWith(drawn(), pictureOf(after), QColor("blue")));
        click("btnNothing");
    }
};

TOLVY_TEST_MAIN(TestResumeDialog, QApplication)
#include "tst_resumedialog.moc"
