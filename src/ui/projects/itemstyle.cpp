#include "ui/projects/itemstyle.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QTreeWidgetItem>

namespace Projects {

namespace {
void setStyle(QTreeWidgetItem *item, const QColor &colour, QFont::Weight weight)
{
    QFont font;
    font.setWeight(weight);
    item->setData(0, Qt::ForegroundRole, colour);
    item->setData(0, Qt::FontRole, font);
}
} // namespace

void setActiveStyle(QTreeWidgetItem *item)
{
    setStyle(item, QColor(QStringLiteral("green")), QFont::Bold);
}

void setNormalStyle(QTreeWidgetItem *item)
{
    setStyle(item, QApplication::palette().color(QPalette::Text), QFont::Normal);
}

} // namespace Projects
