#include "activity/intervalactions.h"

#include "activity/intervaldialog.h"
#include "activity/recordcorrections.h"
#include "core/dialogs.h"
#include "storage/projectstore.h"
#include "storage/sqlerror.h"

#include <QDateTime>
#include <QMenu>
#include <QSqlQuery>
#include <QVariant>

IntervalActions::IntervalActions(RecordCorrections *corrections, QWidget *parent)
    : QObject(parent), m_corrections(corrections), m_parent(parent)
{
}

int IntervalActions::touchingNext(int aid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT n.aid FROM activity a JOIN activity n ON n.tid = a.tid "
                                 "AND n.begin = a.end AND n.type = a.type AND n.aid != a.aid "
                                 "WHERE a.aid = :aid LIMIT 1"));
    query.bindValue(QStringLiteral(":aid"), aid);
    return Storage::execQuery(query) && query.next() ? query.value(0).toInt() : 0;
}

std::unique_ptr<QMenu> IntervalActions::menu(int aid, int tid)
{
    auto menu = std::make_unique<QMenu>();
    if (aid > 0) {
        connect(menu->addAction(tr("&Edit Interval...")), &QAction::triggered, this,
                [this, aid] { editInterval(aid, tr("Edit Interval")); });
        connect(menu->addAction(tr("&Move to Task...")), &QAction::triggered, this,
                [this, aid] { editInterval(aid, tr("Move Interval")); });
        connect(menu->addAction(tr("&Split Interval...")), &QAction::triggered, this,
                [this, aid] { splitInterval(aid); });
        QAction *merge = menu->addAction(tr("Mer&ge with Next"));
        merge->setEnabled(touchingNext(aid) > 0);
        connect(merge, &QAction::triggered, this, [this, aid] { mergeWithNext(aid); });
        connect(menu->addAction(tr("&Delete Interval...")), &QAction::triggered, this,
                [this, aid] { deleteInterval(aid); });
        menu->addSeparator();
        if (tid <= 0) {
            if (const auto row = RecordCorrections::read(aid))
                tid = row->tid;
        }
    }
    connect(menu->addAction(tr("&Add Manual Interval...")), &QAction::triggered, this,
            [this, tid] { addInterval(tid); });
    return menu;
}

void IntervalActions::editInterval(int aid, const QString &title)
{
    const std::optional<Interval> row = RecordCorrections::read(aid);
    if (!row)
        return;
    IntervalDialog dialog(m_parent, title, *row, [this](const Interval &changed, QString *error) {
        return m_corrections->edit(changed, error);
    });
    Dialogs::exec(dialog);
}

void IntervalActions::splitInterval(int aid)
{
    const std::optional<Interval> row = RecordCorrections::read(aid);
    if (!row || row->end - row->begin < 2)
        return;
    SplitDialog dialog(m_parent, row->begin, row->end);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return;
    QString error;
    if (!m_corrections->split(aid, dialog.at(), &error))
        Dialogs::tell(m_parent, QMessageBox::Warning, tr("Split Interval"), error);
}

void IntervalActions::mergeWithNext(int aid)
{
    QString error;
    if (!m_corrections->merge(aid, touchingNext(aid), &error))
        Dialogs::tell(m_parent, QMessageBox::Warning, tr("Merge Intervals"), error);
}

void IntervalActions::deleteInterval(int aid)
{
    if (!Dialogs::askDeletion(m_parent, tr("Delete Interval"),
                              tr("Delete this interval from the record? Edit ▸ Undo brings it "
                                 "back while the program runs.")))
        return;
    QString error;
    if (!m_corrections->remove(aid, &error))
        Dialogs::tell(m_parent, QMessageBox::Warning, tr("Delete Interval"), error);
}

void IntervalActions::addInterval(int tid)
{
    Interval manual;
    manual.tid = tid > 0 ? tid : Storage::ProjectStore::activeTaskTid();
    // A free hour, so that the proposal can be saved as it is; else the last full hour, for
    // the user to move.
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<qint64> free = m_corrections->freeHour(now.toSecsSinceEpoch());
    manual.begin =
        free ? *free : QDateTime(now.date(), QTime(now.time().hour(), 0)).toSecsSinceEpoch() - 3600;
    manual.end = manual.begin + 3600;
    manual.type = QStringLiteral("Manual");
    manual.title = QStringLiteral("Work");
    IntervalDialog dialog(
        m_parent, tr("Add Manual Interval"), manual,
        [this](const Interval &row, QString *error) { return m_corrections->add(row, error) > 0; });
    Dialogs::exec(dialog);
}
