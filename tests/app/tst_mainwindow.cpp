#include "ui/activity/resumedialog.h"
#include "app/appcontext.h"
#include "app/mainwindow.h"
#include "fakewindowsystem.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"
#include "testmain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

// The object names of a menu's or toolbar's entries, "-" for a separator.
QStringList entries(const QWidget *widget)
{
    QStringList names;
    for (const QAction *action : widget->actions()) {
        if (action->isSeparator())
            names << QStringLiteral("-");
        else if (action->objectName().isEmpty() && action->menu())
            names << action->menu()->objectName(); // a submenu
        else
            names << action->objectName();
    }
    return names;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<MainWindow> m_window;

    template <typename T> T *child(const char *name)
    {
        T *object = m_window->findChild<T *>(QLatin1String(name));
        if (!object)
            qWarning() << "no" << name;
        return object;
    }

private Q_SLOTS:
    void init()
    {
        m_context = std::make_unique<AppContext>(std::make_unique<FakeWindowSystem>());
        m_window = std::make_unique<MainWindow>(*m_context);
        QVERIFY(m_window->startedUp());
        m_context->start();
    }

    void cleanup()
    {
        m_window.reset();
        m_context.reset();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    void menusHoldTheirEntries_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("File") << "menuFile"
                              << "&File"
                              << QStringList{"actionCapture", "actionSnap", "-",
                                             "actionMinimize_to_tray", "actionExit"};
        QTest::addRow("Settings") << "menuSettings"
                                  << "&Settings" << QStringList{"actionPreferences"};
        QTest::addRow("Help") << "menuHelp"
                              << "&Help"
                              << QStringList{"menuWebsite", "actionCheckUpdate", "-",
                                             "actionAbout_Quorvel"};
        QTest::addRow("Website") << "menuWebsite"
                                 << "&Website" << QStringList{"actionBugs", "action_Support"};
        QTest::addRow("Online") << "menuOnline"
                                << "&Online" << QStringList{"actionOnline", "actionUploadImage"};
        QTest::addRow("Share") << "menuShare"
                               << "Sh&are"
                               << QStringList{"actionShare_on_Facebook", "actionTweet_on_Twitter"};
    }

    void menusHoldTheirEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        auto *widget = child<QMenu>(menu.toLatin1().constData());
        QVERIFY(widget);
        QCOMPARE(widget->title(), title);
        QCOMPARE(entries(widget), expected);
    }

    // Alt and a menu's letter opens it, as the user presses them.
    void altKeysOpenTheMenus_data()
    {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("menu");
        QTest::addRow("Alt+F") << QChar('F') << "menuFile";
        QTest::addRow("Alt+S") << QChar('S') << "menuSettings";
        QTest::addRow("Alt+H") << QChar('H') << "menuHelp";
        QTest::addRow("Alt+O") << QChar('O') << "menuOnline";
        QTest::addRow("Alt+A") << QChar('A') << "menuShare";
    }
    void altKeysOpenTheMenus()
    {
        QFETCH(QChar, key);
        QFETCH(QString, menu);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key(key.unicode()), Qt::AltModifier);
        QWidget *open = QApplication::activePopupWidget();
        QCOMPARE(open ? open->objectName() : QString(), menu);
        open->close();
    }

    // Every entry of every menu has a mnemonic of its own within its menu.
    void everyEntryHasItsOwnMnemonic()
    {
        // The program's own: the menu bar's with their submenus, the snap menu and the
        // tray's.
        const auto icons = m_window->findChildren<QSystemTrayIcon *>();
        QVERIFY(!icons.isEmpty() && icons.first()->contextMenu());
        QList<QMenu *> menus = {child<QAction>("actionSnap")->menu(), icons.first()->contextMenu()};
        for (QAction *top : m_window->menuBar()->actions())
            menus << top->menu();
        for (int i = 2; i < menus.size(); ++i) {
            for (QAction *action : menus[i]->actions()) {
                if (action->menu())
                    menus << action->menu();
            }
        }
        QStringList faults;
        for (const QMenu *menu : menus) {
            QSet<QChar> used;
            for (const QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                const QString text = QString(action->text()).replace("&&", "");
                const int amp = int(text.indexOf('&'));
                const QChar key =
                    amp >= 0 && amp + 1 < text.size() ? text[amp + 1].toLower() : QChar();
                if (key.isNull() || used.contains(key))
                    faults << menu->title() + " > " + action->text();
                used.insert(key);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
    }

    // Every button and every field of the program's dialogs is reached by Alt and a key of
    // its own within its dialog: a field through the label that names it.
    void everyDialogHasItsOwnMnemonics_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addRow("Preferences") << QByteArray("actionPreferences");
        QTest::addRow("New Task") << QByteArray("actionTask");
        QTest::addRow("New Project") << QByteArray("actionNew_Project");
        QTest::addRow("Welcome back") << QByteArray();
    }
    void everyDialogHasItsOwnMnemonics()
    {
        QFETCH(QByteArray, action);
        QStringList faults;
        const auto check = [&faults](QWidget &dialog) {
            const auto keyOf = [](const QString &shown) {
                const QString text = QString(shown).replace("&&", "");
                const int amp = int(text.indexOf('&'));
                return amp >= 0 && amp + 1 < text.size() ? text[amp + 1].toLower() : QChar();
            };
            QHash<QChar, QString> used;
            const auto take = [&](const QString &text) {
                const QChar key = keyOf(text);
                if (key.isNull())
                    faults << "none: " + text;
                else if (used.contains(key))
                    faults << "twice: " + text + " and " + used.value(key);
                used.insert(key, text);
            };
            QSet<const QWidget *> labelled;
            for (const QLabel *label : dialog.findChildren<QLabel *>()) {
                if (label->buddy()) {
                    take(label->text());
                    labelled << label->buddy();
                }
            }
            for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
                if (!button->isHidden() && !button->text().isEmpty())
                    take(button->text());
            }
            // A field without a label of its own is a Tab or two on from a labelled one
            // or a button, as the seconds beside the minutes.
            std::function<bool(QWidget *, int)> reached = [&](QWidget *field, int tabs) {
                if (tabs == 0)
                    return false;
                for (QWidget *before = field->previousInFocusChain(); before != field;
                     before = before->previousInFocusChain()) {
                    if (before->isHidden() || before->focusPolicy() == Qt::NoFocus ||
                        before->focusProxy() == field)
                        continue;
                    return labelled.contains(before) || labelled.contains(before->focusProxy()) ||
                           qobject_cast<QAbstractButton *>(before) || reached(before, tabs - 1);
                }
                return false;
            };
            for (QWidget *field : dialog.findChildren<QWidget *>()) {
                const bool input = qobject_cast<const QLineEdit *>(field) ||
                                   qobject_cast<const QAbstractSpinBox *>(field) ||
                                   qobject_cast<const QComboBox *>(field) ||
                                   qobject_cast<const QPlainTextEdit *>(field) ||
                                   qobject_cast<const QTextEdit *>(field);
                // A combo box's own line edit is the combo box's.
                if (input && !field->isHidden() &&
                    !qobject_cast<const QComboBox *>(field->parentWidget()) &&
                    !qobject_cast<const QAbstractSpinBox *>(field->parentWidget()) &&
                    !labelled.contains(field) && !reached(field, 2))
                    faults << "no label: " + field->objectName();
            }
        };
        if (action.isEmpty()) {
            auto *question = m_window->findChild<resumeDialog *>();
            QVERIFY(question);
            check(*question);
        } else {
            Dialogs::Testing::setNextDialog([&](QDialog &dialog) { check(dialog); });
            child<QAction>(action.constData())->trigger();
            QCOMPARE(Dialogs::Testing::unusedAnswers(), 0);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
    }

    void aboutBoxNamesTheCopyright()
    {
        Dialogs::Testing::setNextAnswer(QStringLiteral("OK"));
        child<QAction>("actionAbout_Quorvel")->trigger();
        const QList<Dialogs::Shown> shown = Dialogs::Testing::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("\u00a9 2026 Corvane")),
                 qPrintable(shown[0].text));
    }

    // The first window takes most of the screen, whatever its size; the calendar keeps
    // its own height however tall the window grows.
    void firstWindowFitsTheScreen()
    {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(m_window->width() - room.width() * 0.8) <= 2 ||
                m_window->width() == m_window->minimumSizeHint().width());
        QVERIFY(room.contains(m_window->geometry()));
        auto *calendar = child<QCalendarWidget>("calendarWidget");
        m_window->resize(room.size() * 2);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(calendar->height(), calendar->sizeHint().height());
    }

    // Size, place and splitter come back at the next start.
    void windowLayoutIsKept()
    {
        auto *splitter = child<QSplitter>("mainSplitter");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->resize(700, 450);
        splitter->setSizes({260, 400});
        QCoreApplication::processEvents();
        const QList<int> sizes = splitter->sizes();
        m_window->close(); // no tray here: the program ends
        cleanup();
        init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->size(), QSize(700, 450));
        QCOMPARE(child<QSplitter>("mainSplitter")->sizes(), sizes);
        Prefs::store().clear();
    }

    void allScreenshotsHasNoCloseButton()
    {
        auto *tabs = child<QTabWidget>("tabWidget");
        QVERIFY(tabs->tabsClosable()); // the project tabs have theirs
        QCOMPARE(tabs->tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
        QCOMPARE(tabs->tabBar()->tabButton(0, QTabBar::LeftSide), nullptr);
    }

    void menuBarAndToolbars()
    {
        QCOMPARE(entries(m_window->menuBar()),
                 QStringList({"menuFile", "menuEdit", "menuSettings", "menuReports", "menuHelp",
                              "menuOnline", "menuShare"}));

        auto *main = child<QToolBar>("mainToolBar");
        QVERIFY(main);
        QCOMPARE(entries(main), QStringList({"actionCapture", "actionSnap", "actionOpen_Folder",
                                             "actionNew_Project", "actionTask", "actionTimesheet",
                                             "actionReload", "-", "actionOnline", "actionPrevPage",
                                             "actionImagePrev", "actionPages", "actionImageNext",
                                             "actionNextPage", "actionImageZoomOut",
                                             "actionImageZoomIn", "actionImageFit", "actionExit"}));
        QCOMPARE(main->iconSize(), QSize(32, 32));
        QCOMPARE(main->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!main->isMovable());
        QVERIFY(!main->isFloatable());
        QCOMPARE(m_window->toolBarArea(main), Qt::TopToolBarArea);

        auto *actions = child<QToolBar>("toolBar");
        QVERIFY(actions);
        QCOMPARE(entries(actions),
                 QStringList({"actionImageDelete", "actionImageSave", "actionUploadImage",
                              "actionImageCopyToClipboard"}));
        QCOMPARE(m_window->toolBarArea(actions), Qt::RightToolBarArea);
        QVERIFY(actions->isHidden());
    }

    void startState()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Brisko Tolvy"));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);

        auto *capture = child<QAction>("actionCapture");
        QVERIFY(capture->isCheckable());
        QVERIFY(capture->isChecked());
        QCOMPARE(capture->iconText(), QStringLiteral("Enabled"));
        QVERIFY(!child<QAction>("actionPrevPage")->isEnabled());

        auto *calendar = child<QCalendarWidget>("calendarWidget");
        QCOMPARE(calendar->minimumDate(), QDate(2012, 9, 14));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);

        auto *list = child<QListWidget>("listView");
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(list->flow(), QListView::TopToBottom);
        QVERIFY(list->isWrapping());
        QCOMPARE(list->movement(), QListView::Static);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(list->dragEnabled());

        auto *tabs = child<QTabWidget>("tabWidget");
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("All Screenshots"));

        QMenu *snap = child<QAction>("actionSnap")->menu();
        QVERIFY(snap);
        QStringList texts;
        for (const QAction *action : snap->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"After &5 s", "After 1&0 s"}));
    }

    void everyIconLoads()
    {
        // A missing resource or image plugin gives an icon that draws nothing.
        int withIcon = 0;
        for (const QAction *action : m_window->findChildren<QAction *>()) {
            if (action->icon().isNull())
                continue;
            ++withIcon;
            QVERIFY2(!action->icon().pixmap(32).isNull(), qPrintable(action->objectName()));
        }
        QVERIFY(withIcon > 0);
        QVERIFY(!m_window->windowIcon().pixmap(32).isNull());
    }

    void dataFilesArePrivate()
    {
        const QString dataDir = Storage::dataDirPath();
        QVERIFY(dataDir.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        constexpr auto ownerOnlyDir = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        for (const char *sub : {"", "screenshots", "thumbnails"}) {
            const QFileInfo info(dataDir + QLatin1String(sub));
            QVERIFY2(info.isDir(), sub);
            QCOMPARE(info.permissions() & 0x0777, ownerOnlyDir);
        }
        const QFileInfo db(dataDir + QStringLiteral("tolvy.db"));
        QVERIFY(db.isFile());
        QCOMPARE(db.permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    }

    void exitClosesTheDatabase_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::addRow("File > Exit") << false;
        QTest::addRow("window closed, no tray") << true;
    }

    void exitClosesTheDatabase()
    {
        QFETCH(bool, closeWindow);
        QSqlDatabase db =
            QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        QVERIFY(db.isOpen());
        m_window->show();
        QTimer::singleShot(0, this, [&] {
            if (closeWindow)
                m_window->close();
            else
                child<QAction>("actionExit")->trigger();
        });
        // Watchdog: a refused quit would leave the loop running.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!db.isOpen());
    }
};

TOLVY_TEST_MAIN(TestMainWindow, QApplication)
#include "tst_mainwindow.moc"
