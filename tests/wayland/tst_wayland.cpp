// The real program on a headless Wayland compositor (scripts/desktop start-wayland): its
// idle time, its captures and the title of the window in front, as a user's session has
// them. TOLVY_WAYLAND_DIR names the compositor's folder, TOLVY_COMPOSITOR which it is.

#include "platform/kwinscript.h"
#include "platform/swayipc.h"
#include "program.h"
#include "testmain.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace {

bool onKWin()
{
    return qEnvironmentVariable("TOLVY_COMPOSITOR") == QLatin1String("kwin");
}

// Key presses through KWin's org_kde_kwin_fake_input, which KWin offers to the programs
// its desktop files name (X-KDE-Wayland-Interfaces).
class FakeInput
{
public:
    FakeInput()
    {
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return;
        static const wl_registry_listener listener = {
            [](void *data, wl_registry *registry, uint32_t name, const char *interface,
               uint32_t version) {
                if (qstrcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
                    static_cast<FakeInput *>(data)->m_input =
                        static_cast<org_kde_kwin_fake_input *>(wl_registry_bind(
                            registry, name, &org_kde_kwin_fake_input_interface, qMin(version, 4u)));
                }
            },
            [](void *, wl_registry *, uint32_t) {}};
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &listener, this);
        wl_display_roundtrip(m_display);
        if (m_input) {
            org_kde_kwin_fake_input_authenticate(m_input, "tst_wayland", "the user's keys");
            wl_display_roundtrip(m_display);
        }
    }
    ~FakeInput()
    {
        if (m_input)
            org_kde_kwin_fake_input_destroy(m_input);
        if (m_registry)
            wl_registry_destroy(m_registry);
        if (m_display)
            wl_display_disconnect(m_display);
    }
    bool pressShift()
    {
        if (!m_input)
            return false;
        org_kde_kwin_fake_input_keyboard_key(m_input, KEY_LEFTSHIFT, 1);
        org_kde_kwin_fake_input_keyboard_key(m_input, KEY_LEFTSHIFT, 0);
        return wl_display_roundtrip(m_display) >= 0;
    }

private:
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    org_kde_kwin_fake_input *m_input = nullptr;
};

// The compositor's sockets for every client of this test, the program's too.
bool useCompositor()
{
    QFile env(qEnvironmentVariable("TOLVY_WAYLAND_DIR") + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : env.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A window of one colour, as the user's work that the program captures.
class ColourWindow : public QWidget
{
public:
    ColourWindow(const QString &title, QColor colour) : m_colour(colour) { setWindowTitle(title); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) < 24 && qAbs(qGreen(a) - b.green()) < 24 &&
           qAbs(qBlue(a) - b.blue()) < 24;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Program> m_program;

    QProcess *start(const QByteArray &settings)
    {
        m_program = std::make_unique<Program>();
        if (!m_program->writeSettings(settings))
            return nullptr;
        return m_program->start({QStringLiteral("QT_QPA_PLATFORM=wayland")}, true);
    }
    QString sql(const QString &statement) const { return m_program->sql(statement); }

    std::unique_ptr<FrontWindow> m_front;
    std::unique_ptr<FakeInput> m_fakeInput;

    // The window the compositor says has the focus.
    FrontWindow::Focused focus()
    {
        FrontWindow::Focused focused;
        if (m_front)
            m_front->focused(&focused);
        return focused;
    }

    // A real key press on the compositor's seat; Shift, so that no window acts on it.
    bool pressKey()
    {
        if (m_fakeInput)
            return m_fakeInput->pressShift();
        int status = -1;
        runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")},
                &status);
        return status == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (onKWin()) {
            m_front = KWinScript::create();
            m_fakeInput = std::make_unique<FakeInput>();
        } else {
            m_front = std::make_unique<SwayIpc>(SwayIpc::socketPath());
        }
        QVERIFY(m_front);
    }

    void cleanup()
    {
        if (m_program && QTest::currentTestFailed())
            qInfo().noquote() << "The program said:\n" << m_program->errors();
        m_program.reset();
    }

    // Idle grows while nothing happens: the interval of use closes at the threshold.
    // Keys pressed then end the absence, and the next interval begins there.
    void idleGrowsAndEndsWithInput()
    {
        QVERIFY(start("inactive_seconds_total=2\nscreenshot_seconds_total=3600\n"));
        // The user works at first: an interval without input books nothing.
        QVERIFY2(waitUntil([&] { return focus().title == QLatin1String("Brisko Tolvy"); }),
                 "the program's window did not come up");
        for (int i = 0; i < 4; ++i) {
            QVERIFY(pressKey());
            QTest::qWait(300);
        }
        const QString desktopRows =
            QStringLiteral("SELECT Count(*) FROM activity WHERE type = 'Desktop'");
        QVERIFY2(waitUntil([&] { return sql(desktopRows) == QLatin1String("1"); }),
                 "no interval closed while nothing happened");
        // Away now: without input no further interval begins.
        QTest::qWait(3000);
        QCOMPARE(sql(desktopRows), QStringLiteral("1"));

        const qint64 back = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < 4; ++i) {
            QVERIFY(pressKey());
            QTest::qWait(400);
        }
        QVERIFY2(waitUntil([&] { return sql(desktopRows) == QLatin1String("2"); }),
                 "the keys pressed did not end the absence");
        const qint64 begin = sql(QStringLiteral("SELECT begin FROM activity WHERE type = 'Desktop' "
                                                "ORDER BY begin DESC LIMIT 1"))
                                 .toLongLong();
        QVERIFY2(begin >= back - 1 && begin <= back + 3,
                 qPrintable(QStringLiteral("began at %1, keys at %2").arg(begin).arg(back)));
    }

    // A capture of the window the user works in: the output's size, its pixels, and where
    // the compositor names it, its title and handle.
    void capturesTheWindowInFront()
    {
        QVERIFY(start("inactive_seconds_total=3600\nscreenshot_seconds_total=1\n"));
        QVERIFY2(waitUntil([&] { return focus().title == QLatin1String("Brisko Tolvy"); }),
                 "the program's window did not come up");

        const QString title =
            QStringLiteral("Work in a Wayland window %1").arg(QCoreApplication::applicationPid());
        const QColor colour(200, 40, 160);
        ColourWindow work(title, colour);
        work.showFullScreen();
        QVERIFY2(waitUntil([&] { return focus().title == title; }), "no focus for the work");
        const qint64 workId = focus().id;

        const QString where =
            QStringLiteral(" FROM screenshots WHERE window_name = '%1'").arg(title);
        QVERIFY2(waitUntil([&] { return sql("SELECT Count(*)" + where).toInt() >= 1; }),
                 "no capture of the work window");
        // KWin's windows have no number that two programs share.
        if (!onKWin())
            QCOMPARE(sql("SELECT window_id" + where + " LIMIT 1"), QString::number(workId));
        // While its own window was in front it took none of itself.
        QCOMPARE(sql("SELECT Count(*) FROM screenshots WHERE window_name = 'Brisko Tolvy'"),
                 QStringLiteral("0"));

        const QStringList files =
            sql("SELECT filename || '|' || thumbnail_filename" + where + " LIMIT 1").split('|');
        QImageReader reader(files.value(0));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage shot = reader.read();
        QCOMPARE(shot.size(), work.windowHandle()->screen()->size());
        for (const QPoint &at : {QPoint(shot.width() / 2, shot.height() / 2), QPoint(40, 40),
                                 QPoint(shot.width() - 40, shot.height() - 40)}) {
            QVERIFY2(near(shot.pixel(at), colour),
                     qPrintable(QStringLiteral("pixel at %1,%2 is %3")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(QColor(shot.pixel(at)).name())));
        }
        QCOMPARE(QImage(files.value(1)).height(), 100);

        // Each from the first source this compositor offers.
        const QString sources =
            onKWin() ? QStringLiteral("idle time from ext_idle_notifier_v1 - screenshots "
                                      "from KWin ScreenShot2 - window titles from a KWin "
                                      "script")
                     : QStringLiteral("idle time from org_kde_kwin_idle - screenshots "
                                      "from zwlr_screencopy_manager_v1 - window titles "
                                      "from sway IPC");
        QVERIFY2(m_program->errors().contains(sources), qPrintable(m_program->errors()));
    }
};

int main(int argc, char **argv)
{
    if (!useCompositor()) {
        qCritical("No compositor's env file in TOLVY_WAYLAND_DIR");
        return 1;
    }
    useTestProfile();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        qCritical("Qt did not reach the compositor");
        return 1;
    }
    TestWayland test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
