#pragma once

class QTreeWidgetItem;

namespace Projects {

// The look of whatever holds the active task (green, bold), shared by the project tree
// and the task tabs; column 0 only.
void setActiveStyle(QTreeWidgetItem *item);
void setNormalStyle(QTreeWidgetItem *item);

} // namespace Projects
