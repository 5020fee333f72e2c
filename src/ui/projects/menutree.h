#pragma once

#include "core/itemroles.h"

#include <QMap>
#include <QTreeWidget>

class QTreeWidgetItem;

// The navigation tree: the projects, and three date ranges for the gallery.
class MenuTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit MenuTree(QWidget *parent = nullptr);

    void setProjectActiveStyle(int pid);
    void setProjectNormalStyle(int pid);
    // The item goes with its project; false when there is none for pid.
    bool removeProjectItem(int pid);
    QTreeWidgetItem *projectItem(int pid) const { return projectItems.value(pid); }

public Q_SLOTS:
    // Adds the item of a new project, or renames the one of pid in place.
    void addProjectItem(int pid, const QString &name);

protected:
    void dropEvent(QDropEvent *event) override;

private:
    QTreeWidgetItem *projectsItem = nullptr;
    QMap<int, QTreeWidgetItem *> projectItems;
};
