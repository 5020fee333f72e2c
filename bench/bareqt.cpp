// A bare Qt Widgets program with the kinds of widgets Brisko Tolvy's window has: a menu bar,
// a tool bar, a tree, a list, a tab widget and a status bar, nothing behind them. The bench
// starts it the same way as the program, in the same run, to show what a start costs on
// this machine at this moment.

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt"));
    for (const char *name : {"&File", "&Edit", "&View", "&Settings", "&Help"}) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(name));
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("Entry %1").arg(i));
    }
    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    for (int i = 0; i < 10; ++i)
        tools->addAction(QStringLiteral("Tool %1").arg(i));
    auto *splitter = new QSplitter;
    auto *tree = new QTreeWidget;
    tree->setHeaderLabel(QStringLiteral("Projects"));
    for (int p = 0; p < 5; ++p) {
        auto *project = new QTreeWidgetItem(tree, {QStringLiteral("Project %1").arg(p)});
        for (int t = 0; t < 4; ++t)
            new QTreeWidgetItem(project, {QStringLiteral("Task %1").arg(t)});
    }
    splitter->addWidget(tree);
    auto *tabs = new QTabWidget;
    auto *list = new QListWidget;
    list->setViewMode(QListView::IconMode);
    for (int i = 0; i < 100; ++i)
        list->addItem(QStringLiteral("Item %1").arg(i));
    tabs->addTab(list, QStringLiteral("All"));
    tabs->addTab(new QListWidget, QStringLiteral("Other"));
    splitter->addWidget(tabs);
    window.setCentralWidget(splitter);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
