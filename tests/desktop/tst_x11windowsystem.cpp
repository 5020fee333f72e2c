#include "desktoptools.h"
#include "platform/x11windowsystem.h"
#include "testmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A plain top-level window of one colour, where the test puts it.
class Swatch : public QWidget
{
public:
    Swatch(const QColor &colour, const QRect &geometry, Qt::WindowFlags flags) : m_colour(colour)
    {
        setWindowFlags(flags);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

class TestX11WindowSystem : public QObject
{
    Q_OBJECT

private:
    Display *m_display = nullptr;
    std::unique_ptr<X11WindowSystem> m_ws;

    bool windowManagerRuns()
    {
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        return type == XA_WINDOW;
    }

    QSize rootSize()
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(m_display, DefaultRootWindow(m_display), &root, &x, &y, &w, &h, &border,
                     &depth);
        return QSize(int(w), int(h));
    }

    Window bareWindow()
    {
        const Window window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 50, 50, 0, 0, 0);
        XFlush(m_display);
        return window;
    }

    void setProperty(Window window, const char *name, const char *type, const QByteArray &bytes)
    {
        XChangeProperty(m_display, window, XInternAtom(m_display, name, False),
                        XInternAtom(m_display, type, False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.constData()),
                        int(bytes.size()));
        XSync(m_display, False);
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11 && x11->display(), "these tests need an X server (QT_QPA_PLATFORM=xcb)");
        m_display = x11->display();
        m_ws = std::make_unique<X11WindowSystem>(m_display);
    }

    void idleTimeGrowsAndDropsOnInput()
    {
        runTool(QStringLiteral("xdotool"), {"mousemove", "5", "5"});
        // Another client on the desktop may make an input of its own now and then; one
        // quiet stretch of 1.5 s in ten tries is enough.
        qint64 quiet = 0;
        for (int attempt = 0; attempt < 10 && quiet < 1200; ++attempt) {
            QTest::qWait(1500);
            quiet = m_ws->idleMilliseconds();
        }
        QVERIFY2(quiet >= 1200, qPrintable(QString::number(quiet)));
        runTool(QStringLiteral("xdotool"), {"mousemove", "40", "40"});
        const qint64 after = m_ws->idleMilliseconds();
        QVERIFY2(after < quiet && after < 1000, qPrintable(QString::number(after)));
    }

    // The server itself says when the idle time reaches the threshold and when input comes
    // after it: the test only waits in the event loop and never asks in between. A second
    // row watches again at another threshold, which replaces the first.
    void idleAlarmsAtTheThresholdAndAtTheReturn_data()
    {
        QTest::addColumn<int>("thresholdMs");
        QTest::addRow("1.5 s") << 1500;
        QTest::addRow("watched again at 2.5 s") << 2500;
    }

    void idleAlarmsAtTheThresholdAndAtTheReturn()
    {
        QFETCH(int, thresholdMs);
        QList<qint64> idleAtCall;
        const bool watching =
            m_ws->watchIdle(thresholdMs, [&] { idleAtCall << m_ws->idleMilliseconds(); });
        QVERIFY2(watching, "the server offers SYNC's IDLETIME counter");
        const int alarmsBefore = m_ws->idleAlarmsReceived();
        runTool(QStringLiteral("xdotool"), {"mousemove", "7", "7"});
        QElapsedTimer sinceInput;
        sinceInput.start();
        // Another client may make an input of its own now and then: a return with no
        // threshold reached before it is not ours.
        QTRY_VERIFY_WITH_TIMEOUT(!idleAtCall.isEmpty() && idleAtCall.last() >= thresholdMs, 20000);
        QVERIFY2(sinceInput.elapsed() >= thresholdMs - 100,
                 qPrintable(QString::number(sinceInput.elapsed())));
        const qsizetype reached = idleAtCall.size();
        // Past the threshold nothing more comes until there is input.
        QTest::qWait(thresholdMs);
        if (m_ws->idleMilliseconds() >= 2 * thresholdMs)
            QCOMPARE(idleAtCall.size(), reached);
        runTool(QStringLiteral("xdotool"), {"mousemove", "60", "60"});
        QTRY_VERIFY_WITH_TIMEOUT(idleAtCall.size() > reached, 10000);
        QVERIFY2(idleAtCall.at(reached) < thresholdMs,
                 qPrintable(QString::number(idleAtCall.at(reached))));
        QVERIFY(m_ws->idleAlarmsReceived() >= alarmsBefore + 2);
    }

    void frontWindowIsTheActivatedOne()
    {
        Swatch window(Qt::darkCyan, QRect(100, 100, 300, 200), Qt::Window);
        window.setWindowTitle(QStringLiteral("tolvy front window test"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const quint64 id = window.winId();

        if (windowManagerRuns()) {
            runTool(QStringLiteral("xdotool"), {"windowactivate", "--sync", QString::number(id)});
            QVERIFY(waitUntil([&] { return rootActiveWindow() == id; }, 5000));
            QCOMPARE(quint64(m_ws->activeWindow()), rootActiveWindow());
        } else {
            // What a crashed window manager leaves on the root window is not trusted.
            const Window root = DefaultRootWindow(m_display);
            const unsigned long gone = 0x3fffff1;
            for (const char *name : {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW"}) {
                XChangeProperty(m_display, root, XInternAtom(m_display, name, False), XA_WINDOW, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char *>(&gone), 1);
            }
            XSync(m_display, False);
            // No EWMH window manager: the input focus, on a child window, walked up to its
            // top-level window.
            const Window inner =
                XCreateSimpleWindow(m_display, Window(id), 10, 10, 50, 50, 0, 0, 0);
            XMapWindow(m_display, inner);
            XSync(m_display, False);
            QTest::qWait(200);
            XSetInputFocus(m_display, inner, RevertToParent, CurrentTime);
            XSync(m_display, False);
            QCOMPARE(quint64(m_ws->activeWindow()), id);
            XDestroyWindow(m_display, inner);
            for (const char *name : {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW"})
                XDeleteProperty(m_display, root, XInternAtom(m_display, name, False));
            XSync(m_display, False);
        }
        QCOMPARE(m_ws->windowTitle(m_ws->activeWindow()),
                 QStringLiteral("tolvy front window test"));
    }

    void frontWindowWhereTheFocusFollowsThePointer_data()
    {
        QTest::addColumn<bool>("onWindow");
        QTest::addRow("pointer on the window") << true;
        QTest::addRow("pointer on the bare desktop") << false;
    }

    void frontWindowWhereTheFocusFollowsThePointer()
    {
        if (windowManagerRuns())
            QSKIP("a window manager names the active window itself");
        QFETCH(bool, onWindow);
        Swatch window(Qt::darkMagenta, QRect(100, 100, 300, 200), Qt::Window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An X server's focus until a client sets it; Qt sets none where no window manager
        // runs, so the program's own window is in front whenever the pointer is on it.
        XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        const QPoint at = onWindow ? QPoint(250, 200) : QPoint(700, 600);
        runTool(QStringLiteral("xdotool"),
                {"mousemove", QString::number(at.x()), QString::number(at.y())});
        QCOMPARE(quint64(m_ws->activeWindow()), onWindow ? quint64(window.winId()) : 0);
    }

    void titles_data()
    {
        QTest::addColumn<QByteArray>("wmName");    // Latin-1 STRING
        QTest::addColumn<QByteArray>("netWmName"); // UTF8_STRING
        QTest::addColumn<QString>("expected");
        QTest::addRow("Latin-1 WM_NAME") << QByteArray("Caf\xe9 \xd8rsted \xbd") << QByteArray()
                                         << QStringLiteral(u"Café Ørsted ½");
        const QString utf8Title = QStringLiteral(u"Ζωή – עברית 🙂");
        QTest::addRow("UTF-8 _NET_WM_NAME") << QByteArray() << utf8Title.toUtf8() << utf8Title;
        QTest::addRow("_NET_WM_NAME wins")
            << QByteArray("old") << QByteArray("new \xe2\x9c\x93") << QStringLiteral(u"new ✓");
        QTest::addRow("broken UTF-8 is not dropped")
            << QByteArray() << QByteArray("ok \xff end") << QStringLiteral(u"ok \uFFFD end");
        QTest::addRow("no title") << QByteArray() << QByteArray() << QString();
    }

    void titles()
    {
        QFETCH(QByteArray, wmName);
        QFETCH(QByteArray, netWmName);
        QFETCH(QString, expected);
        const Window window = bareWindow();
        if (!wmName.isNull())
            setProperty(window, "WM_NAME", "STRING", wmName);
        if (!netWmName.isNull())
            setProperty(window, "_NET_WM_NAME", "UTF8_STRING", netWmName);
        QCOMPARE(m_ws->windowTitle(WId(window)), expected);
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }

    void vanishedWindowIsNoError()
    {
        const Window window = bareWindow();
        setProperty(window, "_NET_WM_NAME", "UTF8_STRING", "gone soon");
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
        QCOMPARE(m_ws->windowTitle(WId(window)), QString());
        // The error is caught, not left to end the connection: the next window still reads.
        const Window next = bareWindow();
        setProperty(next, "_NET_WM_NAME", "UTF8_STRING", "still here");
        QCOMPARE(m_ws->windowTitle(WId(next)), QStringLiteral("still here"));
        XDestroyWindow(m_display, next);
    }

    void grabCoversTheWholeDesktop_data()
    {
        QTest::addColumn<bool>("later");
        QTest::addRow("at once") << false;
        QTest::addRow("later, through shared memory") << true;
    }

    void grabCoversTheWholeDesktop()
    {
        QFETCH(bool, later);
        const QSize root = rootSize();
        if (qEnvironmentVariableIntValue("TOLVY_WIDER_DESKTOP")) {
            // The case this desktop is for: more desktop than Qt's first screen shows.
            QVERIFY(QGuiApplication::primaryScreen()->geometry().width() < root.width());
        }
        // In the far corner: on a desktop of several monitors, that is not the first one.
        const QRect where(root.width() - 220, root.height() - 160, 200, 120);
        Swatch marker(QColor(255, 0, 128), where,
                      Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::WindowStaysOnTopHint);
        marker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&marker));
        QTest::qWait(300);

        QImage grab;
        if (later) {
            // Two requests at once: answered in the order asked, each with its own picture.
            QList<QImage> answers;
            m_ws->grabDesktopLater([&](const QImage &image) { answers << image; });
            m_ws->grabDesktopLater([&](const QImage &image) { answers << image.copy(0, 0, 1, 1); });
            QVERIFY(m_ws->grabsThroughSharedMemory());
            QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
            QCOMPARE(answers[1].size(), QSize(1, 1));
            grab = answers[0];
        } else {
            grab = m_ws->grabDesktop();
        }
        QCOMPARE(grab.size(), root);
        QCOMPARE(QColor(grab.pixel(where.center())), QColor(255, 0, 128));

        // The same pixels an independent grab of the root window sees.
        const QByteArray png = runTool(QStringLiteral("import"), {"-window", "root", "png:-"});
        QImage reference;
        QVERIFY(reference.loadFromData(png, "PNG"));
        QCOMPARE(reference.size(), root);
        QRandomGenerator rng(7);
        for (int i = 0; i < 500; ++i) {
            const QPoint p(rng.bounded(root.width()), rng.bounded(root.height()));
            if (grab.pixel(p) != reference.pixel(p)) {
                grab.save(QStringLiteral("/tmp/tolvy-grab.png"));
                reference.save(QStringLiteral("/tmp/tolvy-reference.png"));
            }
            QVERIFY2(QColor(grab.pixel(p)).rgb() == QColor(reference.pixel(p)).rgb(),
                     qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
        }
    }
};

TOLVY_TEST_MAIN(TestX11WindowSystem, QApplication)
#include "tst_x11windowsystem.moc"
