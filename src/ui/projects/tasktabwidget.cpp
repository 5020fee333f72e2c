#include "ui/projects/tasktabwidget.h"

#include "projects/activetask.h"
#include "ui/projects/tasktab.h"

#include <QTabBar>

TaskTabWidget::TaskTabWidget(QWidget *parent) : QTabWidget(parent) {}

void TaskTabWidget::followActiveTask(const Projects::ActiveTask *active)
{
    m_active = active;
    connect(active, &Projects::ActiveTask::changed, this, &TaskTabWidget::activeTaskChanged);
}

tasktab *TaskTabWidget::taskTab(int pid) const
{
    return m_tabs.value(pid);
}

int TaskTabWidget::currentPid() const
{
    const auto *tab = qobject_cast<const tasktab *>(currentWidget());
    return tab && currentIndex() > 0 ? tab->projectPid() : -1;
}

tasktab *TaskTabWidget::showTaskTab(int pid)
{
    if (tasktab *open = m_tabs.value(pid)) {
        setCurrentWidget(open);
        return open;
    }
    auto *tab = new tasktab(this, pid, true, m_active);
    if (m_running)
        tab->setRunning(m_running);
    m_tabs.insert(pid, tab);
    connect(tab, &tasktab::activateTask, this, &TaskTabWidget::activateTask);
    connect(tab, &tasktab::taskMoved, this, &TaskTabWidget::taskMoved);
    connect(tab, &tasktab::message, this, &TaskTabWidget::message);
    connect(tab, &tasktab::intervalMenuRequested, this, &TaskTabWidget::intervalMenuRequested);
    setCurrentIndex(addTab(tab, QString()));
    if (m_active)
        tab->selectActiveTask(m_active->tid());
    setTitle(pid);
    return tab;
}

void TaskTabWidget::setRunning(RunningSource running)
{
    m_running = std::move(running);
    for (tasktab *tab : std::as_const(m_tabs))
        tab->setRunning(m_running);
}

void TaskTabWidget::updateTotals()
{
    for (tasktab *tab : std::as_const(m_tabs))
        tab->updateTotals();
}

void TaskTabWidget::closeTaskTab(int index)
{
    auto *tab = qobject_cast<tasktab *>(widget(index));
    if (index <= 0 || !tab)
        return;
    removeTab(index);
    m_tabs.remove(tab->projectPid());
    delete tab;
}

void TaskTabWidget::renameProject(int pid, const QString &name)
{
    if (tasktab *tab = m_tabs.value(pid)) {
        tab->setProjectName(name);
        setTitle(pid);
    }
}

void TaskTabWidget::keepGalleryOpen()
{
    keepOpen(0);
}

void TaskTabWidget::keepOpen(int index)
{
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget *button = tabBar()->tabButton(index, side)) {
            tabBar()->setTabButton(index, side, nullptr);
            button->deleteLater();
        }
    }
}

void TaskTabWidget::reloadTaskTabs()
{
    for (tasktab *tab : std::as_const(m_tabs)) {
        tab->reload();
        if (m_active)
            tab->selectActiveTask(m_active->tid());
    }
}

void TaskTabWidget::setTitle(int pid)
{
    tasktab *tab = m_tabs.value(pid);
    const int index = indexOf(tab);
    if (index <= 0)
        return;
    // Built from the name, never edited: a " *" may be part of a project's name. An "&"
    // in it is shown, not taken for a mnemonic.
    QString name = tab->projectName();
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    const bool active = m_active && m_active->tid() > 0 && m_active->pid() == pid;
    setTabText(index, active ? name + QStringLiteral(" *") : name);
}

void TaskTabWidget::activeTaskChanged(int oldTid, int oldPid, int newTid, int newPid)
{
    Q_UNUSED(oldTid)
    if (oldPid != newPid) {
        if (tasktab *old = m_tabs.value(oldPid))
            old->selectActiveTask(-1);
        setTitle(oldPid);
    }
    if (tasktab *tab = m_tabs.value(newPid)) {
        tab->selectActiveTask(newTid);
        setTitle(newPid);
        setCurrentWidget(tab);
    }
}
