#include "ui/projects/tasktab.h"
#include "ui_tasktab.h"

#include "ui/common/dialogs.h"
#include "core/displaytext.h"
#include "core/logging.h"
#include "ui/gallery/galleryitem.h"
#include "ui/gallery/screenshotlist.h"
#include "ui/gallery/viewer.h"
#include "projects/activetask.h"
#include "ui/projects/itemstyle.h"
#include "ui/projects/task.h"
#include "reports/timesheet.h"
#include "storage/projectstore.h"
#include "storage/recordstore.h"

#include <QCursor>
#include <QDateTime>
#include <QLocale>
#include <QMenu>

namespace {
enum Column
{
    TaskColumn,
    TimeColumn,
    BeginColumn,
    EndColumn,
    WhatColumn,
    DescriptionColumn,
    WhereColumn
};

QString localText(const QDateTime &time, const QString &format)
{
    return QLocale().toString(time, format);
}

} // namespace

tasktab::tasktab(QWidget *parent, int projectPid, bool load, const Projects::ActiveTask *active)
    : QWidget(parent), ui(new Ui::tasktab), pid(projectPid), m_active(active)
{
    ui->setupUi(this);
    screenshots = std::make_unique<Gallery::ScreenshotList>(ui->listView);
    viewer = std::make_unique<Gallery::ScreenshotViewer>(ui->graphicsView);

    if (const std::optional<Storage::Project> project = Storage::ProjectStore::project(pid))
        m_projectName = project->name;

    if (load) {
        qCDebug(lcProjects) << "projectId" << pid;
        loadTree();
    }

    connect(ui->taskTree, &QWidget::customContextMenuRequested, this, &tasktab::taskTreeMenu);
    ui->taskTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->taskTree, &QTreeWidget::itemSelectionChanged, this, &tasktab::showTreeItem);
    connect(ui->listView, &QListWidget::itemSelectionChanged, this, &tasktab::showScreenshot);
}

tasktab::~tasktab()
{
    delete ui;
}

QString tasktab::formatDuration(qint64 secs)
{
    return DisplayText::hoursMinutes(secs);
}

void tasktab::setRunning(RunningSource running)
{
    m_running = std::move(running);
    updateTotals();
}

void tasktab::updateTotals()
{
    for (int i = 0; i < ui->taskTree->topLevelItemCount(); ++i)
        updateTotal(ui->taskTree->topLevelItem(i));
}

QTreeWidgetItem *tasktab::makeActivityItem(const Storage::Interval &activity)
{
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(activity.begin).toLocalTime();
    const QDateTime end = QDateTime::fromSecsSinceEpoch(activity.end).toLocalTime();
    // The tool tip says the day beside a time, which the column leaves out.
    const auto when = [](const QDateTime &time) {
        return DisplayText::date(time.date()) + QLatin1Char(' ') +
               localText(time, DisplayText::timeFormat());
    };

    auto *item = new QTreeWidgetItem();
    QString day = DisplayText::date(begin.date());
    if (begin.daysTo(end) > 0)
        day += QStringLiteral("\u2013") + DisplayText::date(end.date());
    item->setText(TaskColumn, day);
    item->setText(TimeColumn, formatDuration(activity.length));
    item->setData(TimeColumn, Qt::UserRole, QString::number(activity.aid));
    item->setText(BeginColumn, localText(begin, DisplayText::timeFormat()));
    item->setToolTip(BeginColumn, when(begin));
    item->setData(BeginColumn, Qt::UserRole, activity.begin);
    item->setText(EndColumn, localText(end, DisplayText::timeFormat()));
    item->setToolTip(EndColumn, when(end));
    item->setData(EndColumn, Qt::UserRole, activity.end);
    item->setText(WhatColumn, activity.title);
    item->setData(WhatColumn, Qt::UserRole, activity.title);
    item->setText(DescriptionColumn, activity.description);
    item->setData(DescriptionColumn, Qt::UserRole, activity.description);
    item->setText(WhereColumn, activity.type);
    item->setData(WhereColumn, Qt::UserRole, activity.type);
    return item;
}

QTreeWidgetItem *tasktab::makeTaskItem(int tid, const QString &title, const QString &description,
                                       bool complete)
{
    auto *item = new QTreeWidgetItem();
    item->setData(TaskColumn, TidRole, tid);
    item->setText(TaskColumn, title);
    item->setToolTip(TaskColumn, DisplayText::asRichText(description));
    item->setCheckState(TaskColumn, complete ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTreeWidgetItem *tasktab::buildTaskItem(const Storage::Task &task)
{
    QTreeWidgetItem *taskItem = makeTaskItem(task.tid, task.title, task.description, task.complete);
    for (const Storage::Interval &activity : Storage::RecordStore::intervalsOf(task.tid))
        taskItem->addChild(makeActivityItem(activity));
    updateTotal(taskItem);
    return taskItem;
}

void tasktab::loadTree()
{
    for (const Storage::Task &task : Storage::ProjectStore::tasksOf(pid))
        ui->taskTree->addTopLevelItem(buildTaskItem(task));
    selectActiveTask(m_active ? m_active->tid() : -1);
    resizeColumns();
}

void tasktab::resizeColumns()
{
    for (int column : {TaskColumn, TimeColumn, BeginColumn, EndColumn, DescriptionColumn})
        ui->taskTree->resizeColumnToContents(column);
    ui->taskTree->setColumnWidth(WhereColumn, 20);
}

void tasktab::addTaskItem(int tid)
{
    const std::optional<Storage::Task> task = Storage::ProjectStore::task(tid);
    if (!task)
        return;
    // A new task has no time yet; one moved here from another project brings its own.
    ui->taskTree->addTopLevelItem(buildTaskItem(*task));
    resizeColumns();
}

void tasktab::addActivityItem(int aid)
{
    const std::optional<Storage::Interval> activity = Storage::RecordStore::interval(aid);
    if (!activity)
        return;
    QTreeWidgetItem *taskItem = findTaskItem(activity->tid);
    if (!taskItem)
        return;
    taskItem->addChild(makeActivityItem(*activity));
    updateTotal(taskItem);
}

void tasktab::updateTotal(QTreeWidgetItem *taskItem)
{
    // A break is part of the task's time, shown apart from what is billed.
    const Timesheet::Billed time =
        Timesheet::taskTime(taskItem->data(TaskColumn, TidRole).toInt(),
                            m_running ? m_running() : QList<RunningInterval>());
    taskItem->setText(TimeColumn, time.notBilled > 0 ? tr("%1 billed + %2 not billed")
                                                           .arg(formatDuration(time.billed),
                                                                formatDuration(time.notBilled))
                                                     : formatDuration(time.billed));
}

QTreeWidgetItem *tasktab::findTaskItem(int tid) const
{
    for (int i = 0; i < ui->taskTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->taskTree->topLevelItem(i);
        if (item->data(TaskColumn, TidRole).toInt() == tid)
            return item;
    }
    return nullptr;
}

void tasktab::markActiveTask()
{
    if (!activeItem)
        return;
    Projects::setActiveStyle(activeItem);
    ui->taskTree->resizeColumnToContents(TaskColumn); // bold is wider
}

void tasktab::unmarkActiveTask()
{
    if (!activeItem)
        return;
    Projects::setNormalStyle(activeItem);
    activeItem = nullptr;
}

void tasktab::setTaskActiveSlot()
{
    QTreeWidgetItem *current = ui->taskTree->currentItem();
    const int tid = current ? current->data(TaskColumn, TidRole).toInt() : 0;
    // The marking follows when the change is stored, not before.
    if (tid > 0)
        Q_EMIT activateTask(tid);
}

void tasktab::selectActiveTask(int tid)
{
    unmarkActiveTask();
    activeItem = findTaskItem(tid);
    markActiveTask();
}

std::unique_ptr<QMenu> tasktab::taskMenu(QTreeWidgetItem *item)
{
    const int tid = item ? item->data(TaskColumn, TidRole).toInt() : 0;
    if (tid <= 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setToolTipsVisible(true);
    connect(menu->addAction(tr("Set Task Active")), &QAction::triggered, this,
            &tasktab::setTaskActiveSlot);
    menu->addSeparator();
    connect(menu->addAction(tr("Edit Task")), &QAction::triggered, this,
            &tasktab::editSelectedTask);
    QAction *remove = menu->addAction(tr("Delete Task"));
    connect(remove, &QAction::triggered, this, &tasktab::deleteTaskAction);
    if (m_active && m_active->holds(tid)) {
        remove->setEnabled(false);
        remove->setToolTip(tr("The active task cannot be deleted: make another task active "
                              "first."));
    }
    menu->addSeparator();
    return menu;
}

void tasktab::taskTreeMenu(const QPoint &point)
{
    Q_UNUSED(point)
    QTreeWidgetItem *item = ui->taskTree->currentItem();
    if (std::unique_ptr<QMenu> menu = taskMenu(item))
        Dialogs::popup(*menu, QCursor::pos());
    else if (const int aid = item ? item->data(TimeColumn, Qt::UserRole).toInt() : 0; aid > 0) {
        QList<int> selected;
        for (const QTreeWidgetItem *chosen : ui->taskTree->selectedItems()) {
            if (const int other = chosen->data(TimeColumn, Qt::UserRole).toInt(); other > 0)
                selected << other;
        }
        Q_EMIT intervalMenuRequested(aid, selected);
    }
}

void tasktab::reload()
{
    activeItem = nullptr;
    ui->taskTree->clear();
    loadTree();
}

void tasktab::editSelectedTask()
{
    QTreeWidgetItem *item = ui->taskTree->currentItem();
    const int tid = item ? item->data(TaskColumn, TidRole).toInt() : 0;
    if (tid <= 0)
        return;
    Task dialog(this, tid, -1);
    if (Dialogs::exec(dialog) != QDialog::Accepted)
        return;
    if (!dialog.saveError().isEmpty()) {
        Q_EMIT message(tr("The task was not saved: %1").arg(dialog.saveError()));
        return;
    }
    // The row shows what was stored; a task moved to another project leaves this tab.
    item = findTaskItem(tid);
    if (!item)
        return;
    if (dialog.getPid() != pid) {
        if (item == activeItem)
            activeItem = nullptr;
        delete item;
        Q_EMIT taskMoved(dialog.getPid(), tid);
        return;
    }
    if (const std::optional<Storage::Task> task = Storage::ProjectStore::task(tid)) {
        item->setText(TaskColumn, task->title);
        item->setToolTip(TaskColumn, DisplayText::asRichText(task->description));
    }
}

void tasktab::deleteTaskAction()
{
    QTreeWidgetItem *item = ui->taskTree->currentItem();
    const int tid = item ? item->data(TaskColumn, TidRole).toInt() : 0;
    if (tid <= 0)
        return;
    if (m_active && m_active->holds(tid)) {
        Q_EMIT message(tr("The active task cannot be deleted."));
        return;
    }
    const Storage::ProjectStore::Contents contents = Storage::ProjectStore::taskContents(tid);
    const QString text =
        contents.intervals == 0
            ? tr("Delete the task \"%1\"? It has no recorded time.").arg(contents.name)
            : tr("Delete the task \"%1\" with its %n recorded interval(s) (%2 h)? The "
                 "screenshots are kept.",
                 nullptr, contents.intervals)
                  .arg(contents.name, formatDuration(contents.seconds));
    if (!Dialogs::askDeletion(this, tr("Delete Task"), text))
        return;
    QString error;
    if (!Storage::ProjectStore::deleteTask(tid, &error)) {
        Q_EMIT message(tr("The task was not deleted: %1").arg(error));
        return;
    }
    if (item == activeItem)
        activeItem = nullptr;
    delete item;
}

void tasktab::on_taskTree_itemClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    const int tid = item->data(TaskColumn, TidRole).toInt();
    if (tid <= 0)
        return;
    const bool checked = item->checkState(TaskColumn) == Qt::Checked;
    QString error;
    if (!Storage::ProjectStore::setComplete(tid, checked, &error)) {
        // The box shows what is stored, not what was asked for.
        item->setCheckState(TaskColumn, checked ? Qt::Unchecked : Qt::Checked);
        Q_EMIT message(tr("The task's completion was not saved: %1").arg(error));
    }
}

void tasktab::on_taskTree_expanded(const QModelIndex &index)
{
    Q_UNUSED(index)
    for (int column : {TaskColumn, TimeColumn, BeginColumn, EndColumn})
        ui->taskTree->resizeColumnToContents(column);
}

void tasktab::on_tabWidget_2_currentChanged(int index)
{
    Q_UNUSED(index)
    ui->listView->clearSelection();
}

void tasktab::showTreeItem()
{
    QTreeWidgetItem *item = ui->taskTree->currentItem();
    if (!item)
        return;
    loadScreenshotRange(0, item->data(BeginColumn, Qt::UserRole).toLongLong(),
                        item->data(EndColumn, Qt::UserRole).toLongLong());
}

void tasktab::loadScreenshotRange(int page, qint64 begin, qint64 end)
{
    Q_UNUSED(page) // the tab shows the newest 1000 of an interval, never another page
    screenshots->loadRange(begin, end);
}

void tasktab::stepScreenshot(int delta)
{
    Gallery::step(ui->listView, delta);
}

void tasktab::showScreenshot()
{
    // Only a choice of the user's shows a picture: a refilled strip, or the selection
    // cleared by a change of page, leaves the one chosen before.
    QListWidgetItem *item = ui->listView->currentItem();
    if (!item || ui->listView->selectedItems().isEmpty())
        return;
    viewer->show(item->data(Gallery::FileRole).toString());
    ui->tabWidget_2->setCurrentIndex(1);
}
