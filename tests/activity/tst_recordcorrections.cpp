#include "activity/recordcorrections.h"
#include "projectrows.h"
#include "storage/database.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>

namespace {

// Times in the cases are minutes after this.
constexpr qint64 base = 1796112000; // 2026-12-01 08:00 UTC

qint64 at(int minutes)
{
    return base + minutes * 60;
}

// The record as "tid begin end length type title", begins and ends in minutes.
QStringList record()
{
    QSqlQuery query(QStringLiteral(
        "SELECT tid, begin, end, length, type, title FROM activity ORDER BY begin, aid"));
    QStringList rows;
    while (query.next()) {
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(query.value(0).toInt())
                    .arg((query.value(1).toLongLong() - base) / 60)
                    .arg((query.value(2).toLongLong() - base) / 60)
                    .arg(query.value(3).toLongLong())
                    .arg(query.value(4).toString(), query.value(5).toString())
                    .trimmed();
    }
    return rows;
}

// Every column of every row, aids too: what an undo has to bring back exactly.
QStringList wholeRecord()
{
    QSqlQuery query(QStringLiteral("SELECT quote(aid)||quote(tid)||quote(begin)||quote(end)||"
                                   "quote(length)||quote(title)||quote(description)||quote(type) "
                                   "FROM activity ORDER BY aid"));
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString();
    return rows;
}

// The corrections kept, oldest first: "action", and the aids of the rows before and after.
struct Kept
{
    QString action;
    QList<int> before;
    QList<int> after;
};

QList<Kept> kept()
{
    QSqlQuery query(
        QStringLiteral("SELECT action, rows_before, rows_after FROM corrections ORDER BY cid"));
    QList<Kept> result;
    auto aids = [](const QVariant &json) {
        QList<int> list;
        for (const QJsonValue &row : QJsonDocument::fromJson(json.toByteArray()).array())
            list << row.toObject().value(QLatin1String("aid")).toInt();
        return list;
    };
    while (query.next())
        result.append({query.value(0).toString(), aids(query.value(1)), aids(query.value(2))});
    return result;
}

QList<int> aids()
{
    QSqlQuery query(QStringLiteral("SELECT aid FROM activity ORDER BY aid"));
    QList<int> result;
    while (query.next())
        result << query.value(0).toInt();
    return result;
}

} // namespace

class TestRecordCorrections : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_first = 0; // aids of the fixture's rows, in order
    int m_tid = 0;
    int m_other = 0;

private Q_SLOTS:
    void init()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        const QString path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()));
        QFile::remove(path);
        QCOMPARE(Storage::openDatabase(db, path).status, Storage::OpenResult::Opened);
        m_tid = Rows::task(1, QStringLiteral("Mine"));
        m_other = Rows::task(1, QStringLiteral("Other"));
        QCOMPARE(m_tid, 2);
        QCOMPARE(m_other, 3);
        // 0-60 use, 60-90 a break, 120-180 use of the other task; an older row that books
        // less than its range at 200-300.
        m_first = Rows::activity(m_tid, at(0), at(60), 3600);
        Rows::activity(m_tid, at(60), at(90), 1800, QStringLiteral("Break"),
                       QStringLiteral("Away"));
        Rows::activity(m_other, at(120), at(180), 3600);
        Rows::activity(m_tid, at(200), at(300), 5000);
        Rows::activity(m_tid, at(300), at(330), 1800);
    }

    void cleanup()
    {
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    // op: "edit ROW begin end title", "move ROW tid", "split ROW minute", "merge ROW ROW",
    // "delete ROW...", "add tid begin end title"; ROW counts the fixture's rows from 0.
    void corrections_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("after"); // empty: refused
        QTest::addColumn<QString>("error");
        const QStringList kept{"2 0 60 3600 Desktop Desktop", "2 60 90 1800 Away Break",
                               "3 120 180 3600 Desktop Desktop", "2 200 300 5000 Desktop Desktop",
                               "2 300 330 1800 Desktop Desktop"};
        auto with = [&](int index, const QString &row) {
            QStringList rows = kept;
            rows[index] = row;
            return rows;
        };
        QTest::addRow("edit the times and title")
            << "edit 2 100 170 Meeting" << with(2, "3 100 170 4200 Desktop Meeting") << "";
        QTest::addRow("edit the title only keeps an older length")
            << "edit 3 200 300 Review" << with(3, "2 200 300 5000 Desktop Review") << "";
        QTest::addRow("edit onto the next row")
            << "edit 0 0 61 Desktop" << QStringList()
            << "This would overlap the interval \"Away\" (Break)";
        QTest::addRow("edit to end before it begins")
            << "edit 0 30 30 Desktop" << QStringList() << "An interval must end after it begins.";
        QTest::addRow("move to another task")
            << "move 1 3" << with(1, "3 60 90 1800 Away Break") << "";
        QTest::addRow("move to no task")
            << "move 1 99" << QStringList() << "There is no such task.";
        QTest::addRow("split an older row pro rata")
            << "split 3 250" << QStringList{kept[0],
                                            kept[1],
                                            kept[2],
                                            "2 200 250 2500 Desktop Desktop",
                                            "2 250 300 2500 Desktop Desktop",
                                            kept[4]}
            << "";
        QTest::addRow("split at its edge")
            << "split 0 60" << QStringList() << "Split at a time between";
        QTest::addRow("merge touching rows")
            << "merge 3 4"
            << QStringList{kept[0], kept[1], kept[2], "2 200 330 6800 Desktop Desktop"} << "";
        QTest::addRow("merge rows of two kinds")
            << "merge 0 1" << QStringList() << "Only two intervals of one task and one kind";
        QTest::addRow("merge rows apart")
            << "merge 2 3" << QStringList() << "Only two intervals of one task and one kind";
        QTest::addRow("delete") << "delete 1" << QStringList{kept[0], kept[2], kept[3], kept[4]}
                                << "";
        QTest::addRow("delete several in one step")
            << "delete 1 3" << QStringList{kept[0], kept[2], kept[4]} << "";
        QTest::addRow("delete several, one gone")
            << "delete 1 99" << QStringList() << "The interval is no longer in the record.";
        QTest::addRow("add into a gap")
            << "add 3 90 120 Visit" << QStringList{kept[0], kept[1], "3 90 120 1800 Manual Visit",
                                                   kept[2], kept[3], kept[4]}
            << "";
        QTest::addRow("add over a row") << "add 3 85 125 Visit" << QStringList()
                                        << "This would overlap the interval \"Away\" (Break)";
        QTest::addRow("add past the booked time")
            << "add 3 340 400 Visit" << QStringList() << "is not booked yet";
    }

    void corrections()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, after);
        QFETCH(QString, error);
        RecordCorrections corrections;
        corrections.setUnbookedFrom([] { return std::optional<qint64>(at(335)); });
        QSignalSpy changed(&corrections, &RecordCorrections::changed);
        QSignalSpy failed(&corrections, &RecordCorrections::failed);
        const QStringList before = wholeRecord();
        const QList<int> aidsBefore = aids();
        const QStringList f = op.split(QLatin1Char(' '));
        auto aid = [&](int i) { return m_first + f.at(i).toInt(); };
        QString why;
        bool done = false;
        if (f[0] == "edit") {
            std::optional<Storage::Interval> row = Storage::RecordStore::interval(aid(1));
            QVERIFY(row);
            row->begin = at(f[2].toInt());
            row->end = at(f[3].toInt());
            row->title = f[4];
            done = corrections.edit(*row, &why);
        } else if (f[0] == "move") {
            done = corrections.move(aid(1), f[2].toInt(), &why);
        } else if (f[0] == "split") {
            done = corrections.split(aid(1), at(f[2].toInt()), &why);
        } else if (f[0] == "merge") {
            done = corrections.merge(aid(1), aid(2), &why);
        } else if (f[0] == "delete" && f.size() == 2) {
            done = corrections.remove(aid(1), &why);
        } else if (f[0] == "delete") {
            QList<int> aids;
            for (int i = 1; i < f.size(); ++i)
                aids << aid(i);
            done = corrections.remove(aids, &why);
        } else {
            Storage::Interval manual;
            manual.tid = f[1].toInt();
            manual.begin = at(f[2].toInt());
            manual.end = at(f[3].toInt());
            manual.title = f[4];
            done = corrections.add(manual, &why) > 0;
        }
        QUndoStack *stack = corrections.undoStack();
        if (after.isEmpty()) {
            QVERIFY(!done);
            QVERIFY2(why.contains(error), qPrintable(why));
            QCOMPARE(wholeRecord(), before);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(changed.count(), 0);
            return;
        }
        QVERIFY2(done, qPrintable(why));
        QCOMPARE(record(), after);
        QCOMPARE(stack->count(), 1);
        const QStringList corrected = wholeRecord();
        const QList<int> aidsCorrected = aids();
        stack->undo();
        QCOMPARE(wholeRecord(), before);
        stack->redo();
        QCOMPARE(wholeRecord(), corrected);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(failed.count(), 0);

        // Each step is kept with the rows it took and the rows it left: applied to the
        // record before it, the first gives the record after it.
        const QList<Kept> steps = kept();
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps[0].action, f[0]);
        QCOMPARE(steps[1].action, QStringLiteral("undo"));
        QCOMPARE(steps[2].action, QStringLiteral("redo"));
        QList<int> applied = aidsBefore;
        for (const int each : std::as_const(steps[0].before))
            QVERIFY(applied.removeOne(each));
        applied << steps[0].after;
        std::sort(applied.begin(), applied.end());
        QCOMPARE(applied, aidsCorrected);
        QCOMPARE(steps[1].before, steps[0].after);
        QCOMPARE(steps[1].after, steps[0].before);
        QCOMPARE(steps[2].after, steps[0].after);
    }

    // An invoiced period is locked: a correction that touches a second of it is refused and
    // names it, and so is an undo into it; unlocked, it may be corrected again. The period
    // is minutes 60 to 120: the break and nothing else.
    void invoicedPeriodIsLocked_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("refused");
        QTest::addRow("delete the row inside") << "delete 1" << true;
        QTest::addRow("edit a row into it") << "edit 2 100 180" << true;
        QTest::addRow("move a row out of it") << "move 1" << true;
        QTest::addRow("add by hand into its gap") << "add 95 100" << true;
        QTest::addRow("delete a row that ends where it begins") << "delete 0" << false;
        QTest::addRow("delete a row after it") << "delete 2" << false;
        QTest::addRow("undo into it") << "undo" << true;
    }

    void invoicedPeriodIsLocked()
    {
        QFETCH(QString, op);
        QFETCH(bool, refused);
        RecordCorrections corrections;
        corrections.setUnbookedFrom([] { return std::optional<qint64>(at(335)); });
        QString why;
        // Made before the lock: its undo would put the break back into the period.
        if (op == QLatin1String("undo"))
            QVERIFY2(corrections.move(m_first + 1, m_other, &why), qPrintable(why));
        QVERIFY(corrections.markInvoiced(at(60), at(120), &why) > 0);
        QSignalSpy failed(&corrections, &RecordCorrections::failed);
        const QStringList before = wholeRecord();
        const QStringList f = op.split(QLatin1Char(' '));
        auto perform = [&] {
            failed.clear();
            if (f[0] == "delete")
                return corrections.remove(m_first + f[1].toInt(), &why);
            if (f[0] == "edit") {
                Storage::Interval row = *Storage::RecordStore::interval(m_first + f[1].toInt());
                row.begin = at(f[2].toInt());
                row.end = at(f[3].toInt());
                return corrections.edit(row, &why);
            }
            if (f[0] == "move")
                return corrections.move(m_first + f[1].toInt(), m_other, &why);
            if (f[0] == "add") {
                Storage::Interval manual;
                manual.tid = m_tid;
                manual.begin = at(f[1].toInt());
                manual.end = at(f[2].toInt());
                return corrections.add(manual, &why) > 0;
            }
            corrections.undoStack()->undo();
            why = failed.isEmpty() ? QString() : failed.first().first().toString();
            QCoreApplication::processEvents();
            return failed.isEmpty();
        };
        QCOMPARE(perform(), !refused);
        if (!refused)
            return;
        QCOMPARE(wholeRecord(), before);
        // Refused, the stack offers the same undo again, not a redo of what did not happen.
        QCOMPARE(corrections.undoStack()->canUndo(), f[0] == "undo");
        QVERIFY(!corrections.undoStack()->canRedo());
        const QString period = QObject::tr("%1 to %2")
                                   .arg(QLocale().toString(QDateTime::fromSecsSinceEpoch(at(60)),
                                                           QLocale::ShortFormat),
                                        QLocale().toString(QDateTime::fromSecsSinceEpoch(at(120)),
                                                           QLocale::ShortFormat));
        QVERIFY2(why.contains(period), qPrintable(why));

        // Unlocked, the same correction goes through, and the unlocking is kept.
        const std::optional<QList<Storage::InvoicedRange>> locked =
            Storage::InvoiceStore::overlapping(at(60), at(120));
        QVERIFY(locked && locked->size() == 1);
        QVERIFY2(corrections.unlock(locked->first(), &why), qPrintable(why));
        QCOMPARE(kept().last().action, QStringLiteral("unlock"));
        QVERIFY2(perform(), qPrintable(why));
        QVERIFY(wholeRecord() != before);
    }

    void invoicingTheTimeNotBookedIsRefused()
    {
        RecordCorrections corrections;
        corrections.setUnbookedFrom([] { return std::optional<qint64>(at(335)); });
        QString why;
        QCOMPARE(corrections.markInvoiced(at(0), at(400), &why), 0);
        QVERIFY2(why.contains(QStringLiteral("not booked yet")), qPrintable(why));
        QVERIFY(Storage::InvoiceStore::overlapping(at(0), at(400))->isEmpty());
        QVERIFY(corrections.markInvoiced(at(0), at(335), &why) > 0);
    }

    // A row's history: each correction that took or put it, oldest first.
    void historyOfARow()
    {
        RecordCorrections corrections;
        QString why;
        Storage::Interval row = *Storage::RecordStore::interval(m_first);
        row.title = QStringLiteral("Review");
        QVERIFY(corrections.edit(row, &why));
        QVERIFY(corrections.split(m_first, at(30), &why));
        QVERIFY(corrections.remove(m_first + 2, &why)); // another row: not in this history
        corrections.undoStack()->undo();
        const std::optional<QList<Storage::Correction>> history =
            corrections.history(m_first, &why);
        QVERIFY(history);
        QStringList seen;
        for (const Storage::Correction &step : *history)
            seen << QStringLiteral("%1 %2>%3")
                        .arg(step.action)
                        .arg(step.before.size())
                        .arg(step.after.size());
        QCOMPARE(seen, (QStringList{"edit 1>1", "split 1>2"}));
        QCOMPARE(history->first().before.first().title, QStringLiteral("Desktop"));
        QCOMPARE(history->first().after.first().title, QStringLiteral("Review"));
        QCOMPARE(history->last().after.last().begin, at(30));
    }

    // The free time beside a row, which a manual interval proposed from it fills: after it
    // when there is some, else before it, up to the rows around it, within its day (the
    // tests run in UTC: midnight is minute -480 and 960), and never into the time not
    // booked yet.
    void gapBeside_data()
    {
        QTest::addColumn<int>("row");       // the fixture's, from 0; -1: none
        QTest::addColumn<int>("now");       // minutes
        QTest::addColumn<int>("unbooked");  // minutes; -1: all booked
        QTest::addColumn<QString>("extra"); // another row, "begin end", for tid 3
        QTest::addColumn<QString>("gap");   // "begin end"; empty: none
        QTest::addRow("after, up to the next row") << 1 << 3000 << -1 << ""
                                                   << "90 120";
        QTest::addRow("after, up to another task's row") << 2 << 3000 << -1 << ""
                                                         << "180 200";
        QTest::addRow("touching after: before, from the previous row") << 3 << 3000 << -1 << ""
                                                                       << "180 200";
        QTest::addRow("touching after, no row before: from midnight") << 0 << 3000 << -1 << ""
                                                                      << "-480 0";
        QTest::addRow("after the day's last row, up to midnight") << 4 << 3000 << -1 << ""
                                                                  << "330 960";
        QTest::addRow("the next row tomorrow: up to midnight") << 4 << 3000 << -1 << "1000 1060"
                                                               << "330 960";
        QTest::addRow("after the last row, up to now") << 4 << 360 << -1 << ""
                                                       << "330 360";
        QTest::addRow("up to the time not booked yet") << 4 << 400 << 345 << ""
                                                       << "330 345";
        QTest::addRow("touching on both sides") << 4 << 400 << 330 << ""
                                                << "";
        QTest::addRow("a row over its end, set back by a clock") << 1 << 3000 << -1 << "85 95"
                                                                 << "";
        QTest::addRow("touching after, a row over its begin") << 3 << 3000 << -1 << "190 205"
                                                              << "";
        QTest::addRow("a row inside the gap after") << 1 << 3000 << -1 << "100 110"
                                                    << "90 100";
        QTest::addRow("no such row") << -1 << 3000 << -1 << ""
                                     << "";
    }

    void gapBeside()
    {
        QFETCH(int, row);
        QFETCH(int, now);
        QFETCH(int, unbooked);
        QFETCH(QString, extra);
        QFETCH(QString, gap);
        if (!extra.isEmpty()) {
            const QStringList range = extra.split(' ');
            QVERIFY(Rows::activity(m_other, at(range[0].toInt()), at(range[1].toInt()), 60) > 0);
        }
        RecordCorrections corrections;
        if (unbooked >= 0)
            corrections.setUnbookedFrom([unbooked] { return std::optional<qint64>(at(unbooked)); });
        const std::optional<std::pair<qint64, qint64>> found =
            corrections.gapBeside(row >= 0 ? m_first + row : 9999, at(now));
        const QString shown = found ? QStringLiteral("%1 %2")
                                          .arg((found->first - base) / 60)
                                          .arg((found->second - base) / 60)
                                    : QString();
        QCOMPARE(shown, gap);
    }

    // Undo walks back through several corrections, one at a time.
    void undoSeveral()
    {
        RecordCorrections corrections;
        const QStringList before = wholeRecord();
        QString error;
        QVERIFY(corrections.split(m_first, at(30), &error));
        QVERIFY(corrections.remove(m_first, &error));
        const QStringList afterTwo = wholeRecord();
        QVERIFY(corrections.move(m_first + 1, m_other, &error));
        QCOMPARE(corrections.undoStack()->undoText(), QStringLiteral("Move Interval"));
        corrections.undoStack()->undo();
        QCOMPARE(wholeRecord(), afterTwo);
        corrections.undoStack()->undo();
        corrections.undoStack()->undo();
        QCOMPARE(wholeRecord(), before);
        QVERIFY(!corrections.undoStack()->canUndo());
    }
};

TOLVY_TEST_MAIN(TestRecordCorrections, QCoreApplication)
#include "tst_recordcorrections.moc"
