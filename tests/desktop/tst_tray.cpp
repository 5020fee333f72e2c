#include "core/displaytext.h"
#include "desktoptools.h"
#include "projectrows.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

// Runs on a desktop with an XEmbed tray, on one with a StatusNotifierItem host and on one
// without a tray; TOLVY_EXPECT_TRAY (1, sni, 0) says which.
class TestTray : public QObject
{
    Q_OBJECT

    bool m_tray = false;
    bool m_sni = false;

    static QImage desktop()
    {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    }

    static QMenu *trayMenu(const WindowFixture &f)
    {
        const auto icons = f.window->findChildren<QSystemTrayIcon *>();
        return icons.isEmpty() ? nullptr : icons.first()->contextMenu();
    }

    static QAction *entry(const WindowFixture &f, const QString &text)
    {
        // By the text shown, the mnemonic's mark left out.
        for (QAction *action : trayMenu(f)->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == QString(text).remove('&'))
                return action;
        }
        return nullptr;
    }

    // The entry whose text shown begins with text: "Paused until …" is the pause entry.
    static QAction *entryStartingWith(const QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')).startsWith(text))
                return action;
        }
        return nullptr;
    }

    // A real right-click on the icon, and the menu mapped.
    static bool openedByRightClick(QMenu *menu, const QPoint &icon)
    {
        if (!waitFor([&] { return !menu->isVisible(); }))
            return false;
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y()),
                 QStringLiteral("click"), QStringLiteral("3")});
        return waitFor([&] { return menu->isVisible() && !menu->geometry().isEmpty(); });
    }

    // A real click on an entry of an open menu; false when it is not shown there.
    static bool clickOn(QMenu *menu, QAction *action)
    {
        if (!action || !menu->isVisible() || menu->actionGeometry(action).isEmpty())
            return false;
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
        // Moved onto it first: a submenu opens under the pointer, and the click lands.
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(200);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        return true;
    }

    // The text of the balloon the tray shows, as the user reads it; empty when none is up.
    static QString balloonText()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || qstrcmp(widget->metaObject()->className(), "QBalloonTip"))
                continue;
            QStringList texts;
            for (const QLabel *label : widget->findChildren<QLabel *>())
                texts << label->text();
            return texts.join(QLatin1Char('\n'));
        }
        return {};
    }

    static QTimer *pendingResume(const WindowFixture &f)
    {
        // Minutes long: the network code has short single-shot timers of its own.
        for (QTimer *timer : f.context->findChildren<QTimer *>()) {
            if (timer->isSingleShot() && timer->isActive() && timer->interval() >= 60000)
                return timer;
        }
        return nullptr;
    }

    // The window shown and the icon embedded by the tray; at gets the icon's middle.
    static bool shownWithItsIcon(WindowFixture &f, QPoint *at)
    {
        f.window->show();
        QSystemTrayIcon *icon = f.window->findChild<QSystemTrayIcon *>();
        if (!QTest::qWaitForWindowExposed(f.window.get()) || !icon ||
            !waitFor([&] { return icon->geometry().isValid(); }))
            return false;
        *at = icon->geometry().center();
        return true;
    }

    static QVariant watcherProperty(const char *name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.kde.StatusNotifierWatcher"), QLatin1String(name)});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // Whether the watcher lists an item of this process. Qt registers it from a connection of
    // the tray icon's own, so the item is known by the process behind its name.
    static bool registeredWithTheWatcher()
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const QStringList items = watcherProperty("RegisteredStatusNotifierItems").toStringList();
        for (const QString &item : items) {
            if (bus->servicePid(item.section(QLatin1Char('/'), 0, 0)).value() ==
                QCoreApplication::applicationPid())
                return true;
        }
        return false;
    }

    // A desktop tool run while this process goes on answering over D-Bus, as the program
    // does: the host reads the exported menu only as it opens it, and shows what it has read
    // by the time its window maps.
    static QByteArray hostTool(const QString &program, const QStringList &args)
    {
        QProcess tool;
        tool.start(program, args);
        if (!QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 20000)) {
            tool.kill();
            tool.waitForFinished();
            qWarning() << program << args << "did not finish";
        }
        return tool.readAllStandardOutput();
    }

    // The StatusNotifierItem host's visible windows of one _NET_WM_WINDOW_TYPE: DOCK is its
    // bar, POPUP_MENU a menu it opened.
    static QList<quint64> hostWindows(const QByteArray &type)
    {
        QList<quint64> found;
        const QByteArray ids =
            hostTool(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--classname"), QStringLiteral("^gtk-sni-tray-standalone$")});
        for (const QByteArray &line : ids.split('\n')) {
            const QString id = QString::fromLatin1(line.trimmed());
            if (id.isEmpty())
                continue;
            const QByteArray types =
                hostTool(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
            if (types.contains("_NET_WM_WINDOW_TYPE_" + type))
                found << id.toULongLong();
        }
        return found;
    }

    static QRect geometryOf(quint64 window)
    {
        QHash<QByteArray, int> value;
        const QByteArray out = hostTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("getwindowgeometry"),
                                         QStringLiteral("--shell"), QString::number(window)});
        for (const QByteArray &line : out.split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                value.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        return QRect(value.value("X"), value.value("Y"), value.value("WIDTH"),
                     value.value("HEIGHT"));
    }

    // The screen's pixels there, as the user sees them.
    static QImage onScreen(const QRect &area)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }

    // What the host drew on its bar, found on the screen: the bar's own colour is its corner's.
    static QRect drawnOn(const QRect &bar)
    {
        const QImage image = onScreen(bar);
        if (image.isNull())
            return {};
        const QRgb background = image.pixel(0, 0);
        QRect drawn;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        return drawn.translated(bar.topLeft());
    }

    // A window shown and its icon drawn in the host's bar, which has no other: bar and icon
    // get where. Null when the host did not get there.
    static std::unique_ptr<WindowFixture> shownInTheHostsBar(QRect *bar, QRect *icon)
    {
        const QList<quint64> bars = hostWindows("DOCK");
        if (bars.size() != 1) {
            QTest::qFail(qPrintable(QStringLiteral("%1 host bars").arg(bars.size())), __FILE__,
                         __LINE__);
            return nullptr;
        }
        *bar = geometryOf(bars.first());
        // The icons of earlier windows gone, what the host draws next is this window's. The
        // host keeps for good the icon of an item that goes while it is still adding it.
        if (!waitUntil([&] {
                return watcherProperty("RegisteredStatusNotifierItems").toStringList().isEmpty() &&
                       !drawnOn(*bar).isValid();
            })) {
            QTest::qFail("the host still shows an icon of a window that is gone", __FILE__,
                         __LINE__);
            return nullptr;
        }
        auto f = std::make_unique<WindowFixture>(desktop());
        f->window->show();
        if (!QTest::qWaitForWindowExposed(f->window.get()) ||
            !waitUntil([] { return registeredWithTheWatcher(); }) ||
            !waitUntil([&] { return (*icon = drawnOn(*bar)).isValid(); })) {
            QTest::qFail("the host drew no icon for the window", __FILE__, __LINE__);
            return nullptr;
        }
        if (icon->width() > bar->height() || icon->height() > bar->height()) {
            QTest::qFail("the icon is larger than the bar", __FILE__, __LINE__);
            return nullptr;
        }
        return f;
    }

    static bool databaseOpen()
    {
        return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
            .isOpen();
    }

    // A real right-click on the icon in the host's bar, until the host has mapped its menu
    // with its entries: a host that maps it before it has read them shows an empty strip.
    static bool openHostsMenu(const QRect &icon, const QRect &bar, int waitMs)
    {
        hostTool(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                  QString::number(icon.center().y()), QStringLiteral("click"),
                  QStringLiteral("3")});
        QList<quint64> menus;
        return waitUntil([&] { return (menus = hostWindows("POPUP_MENU")).size() == 1; }) &&
               waitUntil([&] { return geometryOf(menus.first()).height() > bar.height(); }, waitMs);
    }

    // The list "Working on" changes as the menu opens. A host that mapped its menu before it
    // read the new entries may keep the empty strip until it is opened again, as a user
    // would.
    static bool openHostsMenuOnceDrawn(const QRect &icon, const QRect &bar)
    {
        if (openHostsMenu(icon, bar, 10000))
            return true;
        qWarning("the host kept an empty menu; opening it again");
        hostTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        return waitUntil([] { return hostWindows("POPUP_MENU").isEmpty(); }) &&
               openHostsMenu(icon, bar, 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Trayer may still be claiming the tray when the test starts.
        const QByteArray expected = qgetenv("TOLVY_EXPECT_TRAY");
        m_sni = expected == "sni";
        m_tray = m_sni || expected == "1";
        // Else Qt would fall back to XEmbed, and nothing here would run under the host.
        if (m_sni)
            QVERIFY(watcherProperty("IsStatusNotifierHostRegistered").toBool());
        if (m_tray)
            QVERIFY(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        QCOMPARE(QSystemTrayIcon::isSystemTrayAvailable(), m_tray);
    }

    static bool waitFor(std::function<bool()> check)
    {
        for (int i = 0; i < 100 && !check(); ++i)
            QTest::qWait(100);
        return check();
    }

    void menuEntries()
    {
        WindowFixture f(desktop());
        QMenu *menu = trayMenu(f);
        QVERIFY(menu);
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts,
                 QStringList({"&Show", "-", "&Working on", "-", "Screenshot &now",
                              "Screenshot in &5 s", "Screenshot in 1&0 s", "-", "&Pause", "&Resume",
                              "Pause for 5 &min", "Pause for 10 m&in", "-", "&Exit"}));
        // Durations as the rest of the program writes them.
        for (const int seconds : {5, 10})
            QVERIFY(entry(f, "Screenshot in " + DisplayText::duration(seconds)));
        for (const int minutes : {5, 10})
            QVERIFY(entry(f, "Pause for " + DisplayText::duration(minutes * 60)));

        const int before = WindowFixture::rows();
        entry(f, "&Screenshot now")->trigger();
        QVERIFY(waitFor([&] { return WindowFixture::rows() == before + 1; }));

        entry(f, "&Screenshot in 5 s")->trigger();
        QTest::qWait(1000);
        QCOMPARE(WindowFixture::rows(), before + 1); // not yet
        QVERIFY(QTest::qWaitFor([&] { return WindowFixture::rows() == before + 2; }, 6000));

        entry(f, "&Exit")->trigger();
        QVERIFY(!databaseOpen());
    }

    // With the window in front, as a user meets it: a real right-click on the embedded
    // icon maps the menu, and a real click on an entry does what it says.
    void rightClickOpensTheMenu()
    {
        if (!m_tray)
            QSKIP("no tray on this desktop");
        if (m_sni)
            QSKIP("the host's menu: rightClickOpensTheHostsMenu");
        WindowFixture f(desktop());
        QPoint at;
        QVERIFY(shownWithItsIcon(f, &at));
        QMenu *menu = trayMenu(f);
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("3")});
        QVERIFY(waitFor([&] { return menu->isVisible(); }));

        auto *capture = f.child<QAction>("actionCapture");
        QVERIFY(capture->isChecked());
        const QPoint pause =
            menu->mapToGlobal(menu->actionGeometry(entry(f, "Pause for 5 min")).center());
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(pause.x()),
                 QString::number(pause.y()), QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(waitFor([&] { return !capture->isChecked(); }));
        QVERIFY(pendingResume(f));
        QVERIFY(waitFor([&] { return !menu->isVisible(); }));
    }

    // Paused for a while, the menu says until when and offers to resume; "Pause" then keeps
    // it paused, and the tool tip, the status bar and the tool bar say so. Each step is a
    // real click in the menu the right-click opened.
    void pauseSaysUntilWhenAndResumes()
    {
        if (!m_tray || m_sni)
            QSKIP("needs a tray that embeds the icon");
        WindowFixture f(desktop());
        QPoint at;
        QVERIFY(shownWithItsIcon(f, &at));
        QMenu *menu = trayMenu(f);
        auto *capture = f.child<QAction>("actionCapture");
        auto *toolBar = f.child<QToolBar>("mainToolBar");
        const auto actions = toolBar->actions();
        QWidget *next = toolBar->widgetForAction(actions.value(actions.indexOf(capture) + 1));
        QVERIFY(next);
        const QRect nextAt = next->geometry();
        QAction *resume = entry(f, "Resume");
        QVERIFY(resume);
        QVERIFY(!resume->isVisible());

        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(clickOn(menu, entry(f, "Pause for 5 min")));
        QVERIFY(waitFor([&] { return !capture->isChecked(); }));
        QAction *pause = entryStartingWith(menu, QStringLiteral("Paused until "));
        QVERIFY2(pause, qPrintable(entryStartingWith(menu, QStringLiteral("Pause"))->text()));
        const QString format = DisplayText::timeFormat();
        const QTime until = QLocale().toTime(
            pause->text().remove('&').mid(QStringLiteral("Paused until ").size()), format);
        QVERIFY(until.isValid());
        const QTime expected = QTime::currentTime().addSecs(5 * 60);
        QVERIFY2(qAbs(until.secsTo(expected)) <= 60, qPrintable(pause->text()));
        const QString untilText = QLocale().toString(until, format);
        QVERIFY2(f.status().contains(QStringLiteral("Paused until ") + untilText) &&
                     f.status().contains(QLatin1String("still booked")),
                 qPrintable(f.status()));
        // "Enabled" became "Enable": the button after it has not moved.
        QTest::qWait(100);
        QCOMPARE(next->geometry(), nextAt);

        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QVERIFY2(waitUntil([&] {
                     return QToolTip::isVisible() &&
                            QToolTip::text().contains(QStringLiteral("Paused until ") + untilText);
                 }),
                 qPrintable("the tool tip said: " + QToolTip::text()));
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")});
        QVERIFY(waitUntil([] { return !QToolTip::isVisible(); }));

        // Checked, and "Resume" beside it, on the screen.
        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(pause->isChecked());
        QVERIFY(!menu->actionGeometry(resume).isEmpty());
        QCOMPARE(pause->toolTip(), entry(f, "Pause for 10 min")->toolTip());
        QVERIFY(pause->toolTip().contains(QLatin1String("time is still booked")));
        // "Pause" while paused: still paused, now without an end.
        QVERIFY(clickOn(menu, pause));
        QVERIFY(waitFor([&] { return !menu->isVisible(); }));
        QTest::qWait(300);
        QVERIFY(!capture->isChecked());
        QVERIFY(pause->isChecked());
        QCOMPARE(pause->text(), QStringLiteral("&Pause"));
        QVERIFY(!pendingResume(f));
        const int rows = WindowFixture::rows();
        f.capture();
        QCOMPARE(WindowFixture::rows(), rows);

        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(clickOn(menu, resume));
        QVERIFY(waitFor([&] { return capture->isChecked(); }));
        QVERIFY(!pause->isChecked());
        QVERIFY(!resume->isVisible());
        QCOMPARE(next->geometry(), nextAt);
        f.capture();
        QCOMPARE(WindowFixture::rows(), rows + 1);
    }

    // "Screenshot now" takes one while paused too, and when it cannot, the balloon says why.
    void screenshotNowDoesWhatItSays_data()
    {
        QTest::addColumn<QString>("front"); // the title of the window in front
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("balloon");
        QTest::addRow("paused") << "notes.txt - Editor" << true << "Screenshot taken";
        QTest::addRow("paused, a private window in front")
            << "KeePassXC - secrets" << false << "a private window is in front";
    }

    void screenshotNowDoesWhatItSays()
    {
        if (!m_tray || m_sni)
            QSKIP("needs a tray that embeds the icon and draws its balloons");
        QFETCH(QString, front);
        QFETCH(bool, taken);
        QFETCH(QString, balloon);
        WindowFixture f(desktop());
        QPoint at;
        QVERIFY(shownWithItsIcon(f, &at));
        f.window->hide(); // as from the tray, with another program in front
        f.ws->frontWindow = 78;
        f.ws->titles[78] = front;
        QMenu *menu = trayMenu(f);
        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(clickOn(menu, entry(f, "Pause")));
        QVERIFY(waitFor([&] { return !f.child<QAction>("actionCapture")->isChecked(); }));

        const int rows = WindowFixture::rows();
        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(clickOn(menu, entry(f, "Screenshot now")));
        QVERIFY2(waitUntil([&] { return balloonText().contains(balloon); }),
                 qPrintable("the balloon said: " + balloonText()));
        f.settle();
        QCOMPARE(WindowFixture::rows(), rows + (taken ? 1 : 0));
        // Still paused, and the tray still says so.
        QVERIFY(!f.child<QAction>("actionCapture")->isChecked());
        const QString tip = f.window->findChild<QSystemTrayIcon *>()->toolTip();
        QVERIFY2(tip.contains(QLatin1String("Capturing is paused")), qPrintable(tip));
    }

    // The tray's "Working on": the active task checked, then the latest others, the same
    // switch as "Set Task Active"; "Other…" opens the window at the project tree.
    void workingOnSwitchesTheTask()
    {
        if (!m_tray || m_sni)
            QSKIP("needs a tray that embeds the icon");
        WindowFixture f(desktop());
        // Only these tasks: the first start's own is gone, with the time booked to it.
        QVERIFY(Rows::exec(QStringLiteral("DELETE FROM tasks")));
        const int pid = Rows::project(QStringLiteral("Acme & Co"));
        QList<int> tids;
        for (int i = 0; i < 10; ++i)
            tids << Rows::task(pid, QStringLiteral("Task %1").arg(i), 1000, i == 0 ? 1 : 0);
        // Worked on in the order 9, 8, …, 1 long ago, 3 the latest: 3 comes first.
        for (int i = 1; i < 10; ++i)
            QVERIFY(Rows::activity(tids[i], 10000 - i * 100, 10050 - i * 100, 50) > 0);
        QVERIFY(Rows::activity(tids[3], 20000, 20100, 100) > 0);
        f.restart();
        QPoint at;
        QVERIFY(shownWithItsIcon(f, &at));
        QMenu *menu = trayMenu(f);
        QVERIFY(entry(f, "Working on"));
        QMenu *workingOn = entry(f, "Working on")->menu();
        QVERIFY(workingOn);
        const auto shown = [&] {
            QStringList texts;
            for (const QAction *action : workingOn->actions()) {
                texts << (action->isSeparator()
                              ? QStringLiteral("-")
                              : (action->isChecked() ? "* " : "") + action->text());
            }
            return texts;
        };
        const auto name = [](int i) { return QStringLiteral("Task %1 (Acme && Co)").arg(i); };

        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(clickOn(menu, entry(f, "Working on")));
        QVERIFY(waitFor([&] { return workingOn->isVisible(); }));
        QCOMPARE(shown(), QStringList({"* " + name(0), name(3), name(1), name(2), name(4), name(5),
                                       name(6), name(7), name(8), "-", "&Other…"}));
        QVERIFY(clickOn(workingOn, workingOn->actions().value(2)));
        QVERIFY(waitFor([&] { return !menu->isVisible(); }));
        QCOMPARE(Rows::activeTids(), QList<int>{tids[1]});
        QVERIFY2(f.child<QLabel>("taskClockLabel")->text().contains(QLatin1String("Task 1")),
                 qPrintable(f.child<QLabel>("taskClockLabel")->text()));

        // The task left is the latest of the others now.
        f.window->close();
        QVERIFY(waitFor([&] { return !f.window->isVisible(); }));
        QVERIFY(openedByRightClick(menu, at));
        QVERIFY(clickOn(menu, entry(f, "Working on")));
        QVERIFY(waitFor([&] { return workingOn->isVisible(); }));
        QCOMPARE(shown().mid(0, 3), QStringList({"* " + name(1), name(0), name(3)}));
        QVERIFY(clickOn(workingOn, workingOn->actions().last()));
        QVERIFY(waitFor([&] { return f.window->isVisible(); }));
        QVERIFY(waitFor([&] {
            return QApplication::focusWidget() &&
                   qobject_cast<QTreeWidget *>(QApplication::focusWidget());
        }));
        QCOMPARE(Rows::activeTids(), QList<int>{tids[1]});
    }

    // In the host's menu, read from D-Bus as it opens: "Working on" lists tasks worked on
    // since the program started, and the keyboard switches to one.
    void hostsMenuSwitchesTheTask()
    {
        if (!m_sni)
            QSKIP("no StatusNotifierItem host on this desktop");
        QRect bar, icon;
        std::unique_ptr<WindowFixture> shown = shownInTheHostsBar(&bar, &icon);
        if (!shown)
            return;
        WindowFixture &f = *shown;
        const int active = Rows::activeTids().value(0);
        QVERIFY(active > 0);
        const int pid = Rows::project(QStringLiteral("Nordlicht"));
        const int older = Rows::task(pid, QStringLiteral("Newsletter"));
        const int latest = Rows::task(pid, QStringLiteral("Website"));
        QVERIFY(Rows::activity(older, 1000, 1100, 100) > 0);
        QVERIFY(Rows::activity(latest, 2000, 2100, 100) > 0);

        QVERIFY(openHostsMenuOnceDrawn(icon, bar));
        const QString text = entry(f, "Working on")->text();
        hostTool(
            QStringLiteral("xdotool"),
            {QStringLiteral("key"), text.mid(text.indexOf(QLatin1Char('&')) + 1, 1).toLower()});
        QVERIFY(waitUntil([&] { return hostWindows("POPUP_MENU").size() == 2; }));
        // The active task is the first entry, and selected: the next is the latest other.
        hostTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down")});
        QTest::qWait(300);
        hostTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(waitUntil([&] { return Rows::activeTids() == QList<int>{latest}; }));
        QVERIFY(waitUntil([] { return hostWindows("POPUP_MENU").isEmpty(); }));
        QVERIFY(f.child<QLabel>("taskClockLabel")->text().contains(QLatin1String("Website")));
    }

    // Under a StatusNotifierItem host the icon and its menu are the host's to draw, from what
    // the program exports over D-Bus: a real right-click on the icon in the host's bar maps
    // the host's menu, and the entry's mnemonic typed into it does what the entry says.
    void rightClickOpensTheHostsMenu()
    {
        if (!m_sni)
            QSKIP("no StatusNotifierItem host on this desktop");
        QRect bar, icon;
        std::unique_ptr<WindowFixture> shown = shownInTheHostsBar(&bar, &icon);
        if (!shown)
            return;
        WindowFixture &f = *shown;
        const auto drawn = [&] { return onScreen(icon); };
        const QImage capturing = drawn();

        QVERIFY(hostWindows("POPUP_MENU").isEmpty());
        QVERIFY(openHostsMenuOnceDrawn(icon, bar));

        // The menu holds the keyboard from before it maps.
        auto *capture = f.child<QAction>("actionCapture");
        QVERIFY(capture->isChecked());
        const QString text = entry(f, "Pause for 5 min")->text();
        const QString mnemonic = text.mid(text.indexOf(QLatin1Char('&')) + 1, 1).toLower();
        QVERIFY(!mnemonic.isEmpty());
        hostTool(QStringLiteral("xdotool"), {QStringLiteral("key"), mnemonic});
        QVERIFY(waitUntil([&] { return !capture->isChecked(); }));
        QVERIFY(pendingResume(f));
        QVERIFY(qAbs(pendingResume(f)->remainingTime() - 5 * 60 * 1000) < 5000);
        QVERIFY(waitUntil([] { return hostWindows("POPUP_MENU").isEmpty(); }));
        // The host draws the paused mark too. Until it has, it is still reading the new
        // icon, and an item that went then would stay in its bar for good.
        QVERIFY2(waitUntil([&] { return drawn() != capturing; }), "no mark in the host's bar");
    }

    // The icon in the tray says whether captures are taken, as the user sees it there:
    // paused, it carries a mark, and hovering over it tells why; on again, the mark goes.
    void iconShowsWhetherCapturesAreTaken()
    {
        if (!m_tray)
            QSKIP("no tray on this desktop");
        if (m_sni)
            QSKIP("a StatusNotifierItem host draws the icon and its tool tip itself");
        WindowFixture f(desktop());
        QPoint at;
        QVERIFY(shownWithItsIcon(f, &at));
        const QRect area = f.window->findChild<QSystemTrayIcon *>()->geometry();
        const auto drawn = [&] { return onScreen(area); };
        // The tray may still be drawing its background behind the new icon.
        QImage capturing;
        QVERIFY(waitUntil([&] {
            const QImage before = drawn();
            QTest::qWait(300);
            return !before.isNull() && (capturing = drawn()) == before;
        }));

        entry(f, "&Pause")->trigger();
        QVERIFY2(waitUntil([&] { return drawn() != capturing; }), "no mark while paused");
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QVERIFY2(waitUntil([] {
                     return QToolTip::isVisible() &&
                            QToolTip::text().contains(QLatin1String("Capturing is paused"));
                 }),
                 qPrintable("the tool tip said: " + QToolTip::text()));

        // The tool tip away first: it may cover the icon.
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")});
        QVERIFY(waitUntil([] { return !QToolTip::isVisible(); }));
        entry(f, "&Resume")->trigger();
        QVERIFY2(waitUntil([&] { return drawn() == capturing; }), "the mark stayed");
    }

    // A click on the icon in the host's bar hides a shown window and shows a hidden one:
    // such a host reports no double-click.
    void clickInTheHostsBarTogglesTheWindow()
    {
        if (!m_sni)
            QSKIP("no StatusNotifierItem host on this desktop");
        QRect bar, icon;
        std::unique_ptr<WindowFixture> shown = shownInTheHostsBar(&bar, &icon);
        if (!shown)
            return;
        WindowFixture &f = *shown;
        const QStringList click = {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                                   QString::number(icon.center().y()), QStringLiteral("click"),
                                   QStringLiteral("1")};
        hostTool(QStringLiteral("xdotool"), click);
        QVERIFY(waitUntil([&] { return !f.window->isVisible(); }));
        // Past the host's double-click time, or the second click would be its double-click.
        QTest::qWait(1000);
        hostTool(QStringLiteral("xdotool"), click);
        QVERIFY(waitUntil([&] { return f.window->isVisible(); }));
        QVERIFY(hostWindows("POPUP_MENU").isEmpty());
    }

    // A double-click on the icon hides a shown window and shows a hidden one.
    void doubleClickTogglesTheWindow()
    {
        if (!m_tray)
            QSKIP("no tray on this desktop");
        if (m_sni)
            QSKIP("a StatusNotifierItem host reports clicks, never a double-click");
        WindowFixture f(desktop());
        QPoint at;
        QVERIFY(shownWithItsIcon(f, &at));
        const QStringList doubleClick = {
            QStringLiteral("mousemove"), QString::number(at.x()),    QString::number(at.y()),
            QStringLiteral("click"),     QStringLiteral("--repeat"), QStringLiteral("2"),
            QStringLiteral("--delay"),   QStringLiteral("80"),       QStringLiteral("1")};
        runTool(QStringLiteral("xdotool"), doubleClick);
        QVERIFY(waitFor([&] { return !f.window->isVisible(); }));
        // Past the double-click interval, so the next two clicks are a new double-click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        runTool(QStringLiteral("xdotool"), doubleClick);
        QVERIFY(waitFor([&] { return f.window->isVisible(); }));
    }

    void closeAndMinimise()
    {
        WindowFixture f(desktop());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

        f.window->close();
        if (m_tray) {
            // Hidden to the tray; the program and its database go on.
            QVERIFY(!f.window->isVisible());
            QVERIFY(databaseOpen());
            entry(f, "&Show")->trigger();
            QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
            // Minimised (openbox refuses to iconify a window without a minimise button, so
            // the state is set as the window manager would report it): hidden, no balloon.
            f.window->setWindowState(Qt::WindowMinimized);
            QVERIFY(waitFor([&] { return !f.window->isVisible(); }));
            entry(f, "&Show")->trigger();
            QVERIFY(waitFor([&] { return f.window->isVisible() && !f.window->isMinimized(); }));
        } else {
            // No way back from a hidden window: closing ends the program like Exit.
            QVERIFY(!databaseOpen());
        }
    }

    void minimiseWithoutTrayStaysReachable()
    {
        if (m_tray)
            QSKIP("covered with a tray in closeAndMinimise");
        WindowFixture f(desktop());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->showMinimized();
        QTest::qWait(300);
        QVERIFY(f.window->isVisible());
        QVERIFY(f.window->isMinimized());
    }

    void pauses()
    {
        WindowFixture f(desktop());
        auto *capture = f.child<QAction>("actionCapture");
        entry(f, "Pause")->trigger();
        QVERIFY(!capture->isChecked());
        QCOMPARE(capture->iconText(), QStringLiteral("Enable"));
        const int before = WindowFixture::rows();
        f.capture();
        QCOMPARE(WindowFixture::rows(), before);
        entry(f, "Resume")->trigger();
        QVERIFY(capture->isChecked());

        entry(f, "Pause for 5 min")->trigger();
        QVERIFY(!capture->isChecked());
        QTimer *resume = pendingResume(f);
        QVERIFY(resume);
        QVERIFY(qAbs(resume->remainingTime() - 5 * 60 * 1000) < 5000);
        entry(f, "Pause for 10 min")->trigger();
        QVERIFY(qAbs(pendingResume(f)->remainingTime() - 10 * 60 * 1000) < 5000);

        // The resume switches capture back on.
        pendingResume(f)->start(0); // as if the ten minutes were over
        QVERIFY(QTest::qWaitFor([&] { return capture->isChecked(); }, 2000));

        // Switched on by hand: the pending resume is dropped.
        entry(f, "Pause for 5 min")->trigger();
        capture->setChecked(true);
        QVERIFY(!pendingResume(f));
    }
};

TOLVY_TEST_MAIN(TestTray, QApplication)
#include "tst_tray.moc"
