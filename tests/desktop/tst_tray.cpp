#include "desktoptools.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>

// Runs on a desktop with a system tray and on one without; TOLVY_EXPECT_TRAY says which.
class TestTray : public QObject
{
    Q_OBJECT

    bool m_tray = false;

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

    static bool databaseOpen()
    {
        return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
            .isOpen();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Trayer may still be claiming the tray when the test starts.
        m_tray = qEnvironmentVariableIntValue("TOLVY_EXPECT_TRAY") == 1;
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

    // A double-click on the icon hides a shown window and shows a hidden one.
    void doubleClickTogglesTheWindow()
    {
        if (!m_tray)
            QSKIP("no tray on this desktop");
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
