#include "ui/activity/intervalactions.h"

#include "activity/recordcorrections.h"
#include "core/displaytext.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"
#include "ui/activity/historydialog.h"
#include "ui/activity/intervaldialog.h"
#include "ui/common/dialogs.h"

#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QVariant>

using Storage::Interval;

IntervalActions::IntervalActions(RecordCorrections *corrections, QWidget *parent)
    : QObject(parent), m_corrections(corrections), m_parent(parent)
{
}

std::unique_ptr<QMenu> IntervalActions::menu(int aid, int tid, const QList<int> &selected)
{
    auto menu = std::make_unique<QMenu>();
    if (aid > 0 && tid <= 0) {
        if (const auto row = Storage::RecordStore::interval(aid))
            tid = row->tid;
    }
    if (aid > 0 && selected.size() > 1 && selected.contains(aid)) {
        // What goes for one row only does not apply to several.
        connect(menu->addAction(tr("&Delete Intervals...")), &QAction::triggered, this,
                [this, selected] { deleteIntervals(selected); });
        menu->addSeparator();
    } else if (aid > 0) {
        connect(menu->addAction(tr("&Edit Interval...")), &QAction::triggered, this,
                [this, aid] { editInterval(aid, tr("Edit Interval")); });
        connect(menu->addAction(tr("&Move to Task...")), &QAction::triggered, this,
                [this, aid] { editInterval(aid, tr("Move Interval")); });
        connect(menu->addAction(tr("&Split Interval...")), &QAction::triggered, this,
                [this, aid] { splitInterval(aid); });
        QAction *merge = menu->addAction(tr("Mer&ge with Next"));
        merge->setEnabled(Storage::RecordStore::touchingNext(aid) > 0);
        connect(merge, &QAction::triggered, this, [this, aid] { mergeWithNext(aid); });
        connect(menu->addAction(tr("&Delete Interval...")), &QAction::triggered, this,
                [this, aid] { deleteIntervals({aid}); });
        menu->addSeparator();
    }
    connect(menu->addAction(tr("&Add Manual Interval...")), &QAction::triggered, this,
            [this, tid, aid] { addInterval(tid, aid); });
    return menu;
}

void IntervalActions::editInterval(int aid, const QString &title)
{
    const std::optional<Interval> row = Storage::RecordStore::interval(aid);
    if (!row)
        return;
    IntervalDialog dialog(m_parent, title, *row, [this](const Interval &changed, QString *error) {
        return m_corrections->edit(changed, error);
    });
    Dialogs::exec(dialog);
}

void IntervalActions::splitInterval(int aid)
{
    const std::optional<Interval> row = Storage::RecordStore::interval(aid);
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
    if (!m_corrections->merge(aid, Storage::RecordStore::touchingNext(aid), &error))
        Dialogs::tell(m_parent, QMessageBox::Warning, tr("Merge Intervals"), error);
}

namespace {

QString taskTitle(int tid)
{
    const std::optional<Storage::Task> task = Storage::ProjectStore::task(tid);
    return task ? task->title : QString();
}

// An interval's day and times as the views write them; the day again when it ends on
// another.
QString span(const Interval &row)
{
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(row.begin);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(row.end);
    const QLocale locale;
    const QString format = DisplayText::timeFormat();
    QString text = DisplayText::date(begin.date()) + QLatin1Char(' ') +
                   locale.toString(begin.time(), format) + QChar(0x2013);
    if (end.date() != begin.date())
        text += DisplayText::date(end.date()) + QLatin1Char(' ');
    return text + locale.toString(end.time(), format);
}

} // namespace

void IntervalActions::deleteIntervals(const QList<int> &aids)
{
    // The question names what goes, as it is now.
    QList<Interval> rows;
    qint64 booked = 0;
    for (const int aid : aids) {
        if (const std::optional<Interval> row = Storage::RecordStore::interval(aid)) {
            rows << *row;
            booked += row->length;
        }
    }
    if (rows.isEmpty())
        return;
    const QString title = rows.size() == 1 ? tr("Delete Interval") : tr("Delete Intervals");
    const QString text =
        rows.size() == 1
            ? tr("Delete the interval %1 (%2 h) of \"%3\"? Edit ▸ Undo brings it back while "
                 "the program runs.")
                  .arg(span(rows.first()), DisplayText::hoursMinutes(booked),
                       taskTitle(rows.first().tid))
            : tr("Delete %n interval(s) (%1 h)? Edit ▸ Undo brings them back while the program "
                 "runs.",
                 nullptr, int(rows.size()))
                  .arg(DisplayText::hoursMinutes(booked));
    if (!Dialogs::askDeletion(m_parent, title, text))
        return;
    QList<int> going;
    for (const Interval &row : std::as_const(rows))
        going << row.aid;
    QString error;
    if (!m_corrections->remove(going, &error))
        Dialogs::tell(m_parent, QMessageBox::Warning, title, error);
}

void IntervalActions::addInterval(int tid, int aid)
{
    Interval manual;
    manual.tid = tid > 0 ? tid : Storage::ProjectStore::activeTaskTid();
    const QDateTime now = QDateTime::currentDateTime();
    // Beside the row the user pointed at; else a free hour, so that the proposal can be saved
    // as it is; else the last full hour, for the user to move.
    const std::optional<std::pair<qint64, qint64>> gap =
        aid > 0 ? m_corrections->gapBeside(aid, now.toSecsSinceEpoch()) : std::nullopt;
    if (gap) {
        manual.begin = gap->first;
        manual.end = gap->second;
    } else {
        const std::optional<qint64> free = m_corrections->freeHour(now.toSecsSinceEpoch());
        manual.begin =
            free ? *free
                 : QDateTime(now.date(), QTime(now.time().hour(), 0)).toSecsSinceEpoch() - 3600;
        manual.end = manual.begin + 3600;
    }
    manual.type = QStringLiteral("Manual");
    manual.title = QStringLiteral("Work");
    IntervalDialog dialog(
        m_parent, tr("Add Manual Interval"), manual,
        [this](const Interval &row, QString *error) { return m_corrections->add(row, error) > 0; });
    Dialogs::exec(dialog);
}

void IntervalActions::showHistory(int aid)
{
    QString error;
    const std::optional<QList<Storage::Correction>> history = m_corrections->history(aid, &error);
    if (!history) {
        Dialogs::tell(m_parent, QMessageBox::Warning, tr("History"),
                      tr("The corrections of this interval cannot be read."), error);
        return;
    }
    HistoryDialog dialog(m_parent, *history);
    Dialogs::exec(dialog);
}
