#include "desktoptools.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>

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

    static QTimer *pendingResume(const WindowFixture &f)
    {
        // Minutes long: the network code has short single-shot timers of its own.
        for (QTimer *timer : f.window->findChildren<QTimer *>()) {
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
        QCOMPARE(texts, QStringList({"&Show", "-", "Screenshot &now", "Screenshot in &5 secs",
                                     "Screenshot in 1&0 secs", "-", "&Pause", "Pause for 5 &mins",
                                     "Pause for 10 m&ins", "-", "&Exit"}));

        const int before = WindowFixture::rows();
        entry(f, "&Screenshot now")->trigger();
        QVERIFY(waitFor([&] { return WindowFixture::rows() == before + 1; }));

        entry(f, "&Screenshot in 5 secs")->trigger();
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
            menu->mapToGlobal(menu->actionGeometry(entry(f, "Pause for 5 mins")).center());
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(pause.x()),
                 QString::number(pause.y()), QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(waitFor([&] { return !capture->isChecked(); }));
        QVERIFY(pendingResume(f));
        QVERIFY(waitFor([&] { return !menu->isVisible(); }));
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
        hostTool(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                  QString::number(icon.center().y()), QStringLiteral("click"),
                  QStringLiteral("3")});
        QList<quint64> menus;
        QVERIFY(waitUntil([&] { return (menus = hostWindows("POPUP_MENU")).size() == 1; }));
        // A host that maps its menu before it has read the entries shows an empty strip.
        QVERIFY(waitUntil([&] { return geometryOf(menus.first()).height() > bar.height(); }));

        // The menu holds the keyboard from before it maps.
        auto *capture = f.child<QAction>("actionCapture");
        QVERIFY(capture->isChecked());
        const QString text = entry(f, "Pause for 5 mins")->text();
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
        entry(f, "&Pause")->trigger();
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
        f.invoke("shootScreen");
        QCOMPARE(WindowFixture::rows(), before);
        entry(f, "Pause")->trigger();
        QVERIFY(capture->isChecked());

        entry(f, "Pause for 5 mins")->trigger();
        QVERIFY(!capture->isChecked());
        QTimer *resume = pendingResume(f);
        QVERIFY(resume);
        QVERIFY(qAbs(resume->remainingTime() - 5 * 60 * 1000) < 5000);
        entry(f, "Pause for 10 mins")->trigger();
        QVERIFY(qAbs(pendingResume(f)->remainingTime() - 10 * 60 * 1000) < 5000);

        // The resume switches capture back on.
        pendingResume(f)->start(0); // as if the ten minutes were over
        QVERIFY(QTest::qWaitFor([&] { return capture->isChecked(); }, 2000));

        // Switched on by hand: the pending resume is dropped.
        entry(f, "Pause for 5 mins")->trigger();
        capture->setChecked(true);
        QVERIFY(!pendingResume(f));
    }
};

TOLVY_TEST_MAIN(TestTray, QApplication)
#include "tst_tray.moc"
