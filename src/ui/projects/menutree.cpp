#include "ui/projects/menutree.h"

#include "core/logging.h"
#include "ui/projects/itemstyle.h"
#include "storage/projectstore.h"

#include <QDropEvent>
#include <QMimeData>
#include <QStandardItemModel>

namespace {
const QString modelListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

QTreeWidgetItem *makeItem(const QString &text, const QString &icon)
{
    auto *item = new QTreeWidgetItem(0);
    item->setText(0, text);
    item->setIcon(0, QIcon(icon));
    return item;
}
} // namespace

MenuTree::MenuTree(QWidget *parent) : QTreeWidget(parent)
{
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
    setHeaderHidden(true);
    setAlternatingRowColors(true);

    QTreeWidgetItem *date = makeItem(tr("Date"), QStringLiteral(":/icons/calendar.png"));
    insertTopLevelItem(0, date);
    const struct
    {
        QString text;
        const char *icon;
        qint64 span;
    } ranges[] = {{tr("Past 24 Hours"), ":/icons/calendar_view_day.png", 86400},
                  {tr("Past 7 Days"), ":/icons/calendar_view_week.png", 7 * 86400},
                  {tr("Past 30 Days"), ":/icons/calendar_view_month.png", 30 * 86400}};
    for (const auto &range : ranges) {
        QTreeWidgetItem *item = makeItem(range.text, QLatin1String(range.icon));
        item->setData(0, SpanRole, range.span);
        date->addChild(item);
    }

    projectsItem = makeItem(QStringLiteral("Projects"), QStringLiteral(":/icons/viewstack.png"));
    insertTopLevelItem(0, projectsItem);

    for (const Storage::Project &project :
         Storage::ProjectStore::projects(Storage::ProjectStore::Order::NewestFirst))
        addProjectItem(project.pid, project.name);
}

void MenuTree::addProjectItem(int pid, const QString &name)
{
    // A project that was not stored has no pid to act on.
    if (pid < 1)
        return;
    if (QTreeWidgetItem *item = projectItems.value(pid)) {
        item->setText(0, name);
    } else {
        item = makeItem(name, QStringLiteral(":/icons/todo.png"));
        item->setData(0, PidRole, pid);
        projectsItem->addChild(item);
        projectItems.insert(pid, item);
    }
    projectsItem->setExpanded(true);
}

bool MenuTree::removeProjectItem(int pid)
{
    QTreeWidgetItem *item = projectItems.take(pid);
    delete item;
    return item != nullptr;
}

void MenuTree::setProjectActiveStyle(int pid)
{
    if (QTreeWidgetItem *item = projectItems.value(pid))
        Projects::setActiveStyle(item);
}

void MenuTree::setProjectNormalStyle(int pid)
{
    if (QTreeWidgetItem *item = projectItems.value(pid))
        Projects::setNormalStyle(item);
}

void MenuTree::dropEvent(QDropEvent *event)
{
    // The base class would end the drag; without it the indicator and auto-scroll stay.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();

    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!item)
        return;
    const int pid = item->data(0, PidRole).toInt();
    if (!event->mimeData()->hasFormat(modelListFormat) || pid <= 0)
        return;
    // A copy, whatever was proposed: a move would take the screenshots off the strip.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Dropping a screenshot on a project books nothing yet; the sid is logged for now.
    QStandardItemModel decoded;
    decoded.dropMimeData(event->mimeData(), Qt::CopyAction, 0, 0, QModelIndex());
    if (QStandardItem *first = decoded.item(0, 0))
        qCDebug(lcProjects) << "dropped screenshot" << first->data(Qt::UserRole) << "on project"
                            << pid;
}
