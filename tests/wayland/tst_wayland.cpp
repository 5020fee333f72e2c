// The real program on a headless Wayland compositor (scripts/desktop start-wayland): its
// idle time, its captures and the title of the window in front, as a user's session has
// them. TOLVY_WAYLAND_DIR names the compositor's folder, TOLVY_COMPOSITOR which it is.

#include "platform/kwinscript.h"
#include "platform/swayipc.h"
#include "program.h"
#include "testmain.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace {

bool onKWin()
{
    return qEnvironmentVariable("TOLVY_COMPOSITOR") == QLatin1String("kwin");
}

bool onGnome()
{
    return qEnvironmentVariable("TOLVY_COMPOSITOR") == QLatin1String("gnome");
}

// Keys through Mutter's RemoteDesktop API, as a remote desktop client sends them.
class MutterInput
{
public:
    MutterInput()
    {
        const QDBusReply<QDBusObjectPath> session =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                Service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), Service,
                QStringLiteral("CreateSession")));
        if (!session.isValid())
            return;
        m_session = session.value().path();
        if (QDBusConnection::sessionBus().call(sessionCall(QStringLiteral("Start"))).type() !=
            QDBusMessage::ReplyMessage)
            m_session.clear();
    }
    ~MutterInput()
    {
        if (!m_session.isEmpty())
            QDBusConnection::sessionBus().call(sessionCall(QStringLiteral("Stop")));
    }
    // Presses and releases each keysym in turn; modifiers before it stay down for it.
    bool keys(const QList<quint32> &keysyms)
    {
        bool ok = !m_session.isEmpty();
        for (quint32 keysym : keysyms)
            ok = ok && key(keysym, true);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            ok = key(*it, false) && ok;
        return ok;
    }

private:
    static inline const QString Service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QDBusMessage sessionCall(const QString &method) const
    {
        return QDBusMessage::createMethodCall(Service, m_session,
                                              Service + QStringLiteral(".Session"), method);
    }
    bool key(quint32 keysym, bool pressed)
    {
        QDBusMessage call = sessionCall(QStringLiteral("NotifyKeyboardKeysym"));
        call << keysym << pressed;
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }
    QString m_session;
};

constexpr quint32 KeyShift = 0xffe1, KeyAlt = 0xffe9, KeyTab = 0xff09, KeyReturn = 0xff0d,
                  KeyW = 0x77, KeyEscape = 0xff1b;

// GNOME's portal keeps its answer for a program started outside a systemd scope (as here)
// under the application id "".
void setScreenshotPermission(const QStringList &answers)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        answers.isEmpty() ? QStringLiteral("DeletePermission") : QStringLiteral("SetPermission"));
    if (answers.isEmpty())
        call << QStringLiteral("screenshot") << QStringLiteral("screenshot") << QString();
    else
        call << QStringLiteral("screenshot") << true << QStringLiteral("screenshot") << QString()
             << answers;
    QDBusConnection::sessionBus().call(call);
}

QStringList screenshotPermission()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
        QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
        QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Lookup"));
    call << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    QMap<QString, QStringList> table;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        reply.arguments().first().value<QDBusArgument>() >> table;
    return table.value(QString());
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

// The compositor's own log, for a failure that may be the compositor's.
QByteArray compositorLog()
{
    QByteArray lines;
    const QDir dir(qEnvironmentVariable("TOLVY_WAYLAND_DIR"));
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile log(dir.filePath(name));
        if (log.open(QIODevice::ReadOnly))
            lines += name.toUtf8() + ":\n" + log.readAll().right(3000) + '\n';
    }
    return lines;
}

// What GNOME Shell shows, read as a screen reader reads it: the texts of the accessible
// objects in the shell's tree on the accessibility bus.
class ShellTexts
{
public:
    ShellTexts()
        : m_bus(QDBusConnection::connectToBus(
              QDBusReply<QString>(
                  QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"))))
                  .value(),
              QStringLiteral("tst_wayland_a11y")))
    {
    }
    ~ShellTexts() { QDBusConnection::disconnectFromBus(m_bus.name()); }

    // A text the shell shows now.
    bool showing(const QString &text)
    {
        QList<Object> queue = children({QStringLiteral("org.a11y.atspi.Registry"), Root});
        for (const Object &app : queue) {
            if (name(app) == QLatin1String("gnome-shell")) {
                queue = {app};
                break;
            }
        }
        while (!queue.isEmpty()) {
            const Object object = queue.takeFirst();
            if (name(object) == text && isShowing(object))
                return true;
            queue += children(object);
        }
        return false;
    }

private:
    struct Object
    {
        QString service;
        QString path;
    };
    static inline const QString Root = QStringLiteral("/org/a11y/atspi/accessible/root");
    static inline const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");

    QDBusMessage call(const Object &object, const QString &interface, const QString &method,
                      const QVariantList &arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(object.service, object.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 2000);
    }
    QList<Object> children(const Object &object)
    {
        QList<Object> found;
        const QDBusMessage reply = call(object, Accessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Object child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            found << child;
        }
        list.endArray();
        return found;
    }
    QString name(const Object &object)
    {
        const QDBusMessage reply =
            call(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {Accessible, QStringLiteral("Name")});
        return reply.arguments().isEmpty()
                   ? QString()
                   : reply.arguments().first().value<QDBusVariant>().variant().toString();
    }
    bool isShowing(const Object &object)
    {
        constexpr quint32 Showing = 1u << 25;
        const QDBusMessage reply = call(object, Accessible, QStringLiteral("GetState"));
        if (reply.arguments().isEmpty())
            return false;
        QList<quint32> states;
        reply.arguments().first().value<QDBusArgument>() >> states;
        return !states.isEmpty() && (states.first() & Showing);
    }

    QDBusConnection m_bus;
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
    std::unique_ptr<FrontWindow> m_front;
    std::unique_ptr<FakeInput> m_fakeInput;
    std::unique_ptr<MutterInput> m_mutterInput;

    QProcess *start(const QByteArray &settings)
    {
        m_program = std::make_unique<Program>();
        if (!m_program->writeSettings(settings))
            return nullptr;
        return m_program->start({QStringLiteral("QT_QPA_PLATFORM=wayland"),
                                 QStringLiteral("QT_LOGGING_RULES=tolvy.*.debug=true")},
                                true);
    }
    QString sql(const QString &statement) const { return m_program->sql(statement); }

    // The window the compositor says has the focus; none on GNOME, which does not say.
    FrontWindow::Focused focus()
    {
        FrontWindow::Focused focused;
        if (m_front)
            m_front->focused(&focused);
        return focused;
    }

    // The program's window is up: the compositor names it, or on GNOME its log says so.
    bool programUp()
    {
        // GNOME names no window in front: the program's own word that its record has begun
        // tells it is up, however long a slow start takes; then its window maps.
        if (onGnome())
            return waitUntil([&] { return m_program->errors().contains("The record begins"); }) &&
                   (QTest::qWait(1500), true);
        return waitUntil([&] { return focus().title == QLatin1String("Brisko Tolvy"); });
    }

    // GNOME Shell shows its overview once it has started, a moment after it answers; the
    // overview has the keys and the focus. The user leaves it, with no window of ours open.
    void leaveOverview()
    {
        QVERIFY(m_mutterInput->keys({KeyEscape}));
        QTest::qWait(1000);
    }

    // A real key press on the compositor's seat; Shift, so that no window acts on it.
    bool pressKey()
    {
        if (m_fakeInput)
            return m_fakeInput->pressShift();
        if (m_mutterInput)
            return m_mutterInput->keys({KeyShift});
        int status = -1;
        runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")},
                &status);
        return status == 0;
    }

    // The rows whose picture shows colour all over.
    QStringList shotsOf(QColor colour)
    {
        QStringList found;
        const QStringList rows = sql(QStringLiteral("SELECT sid || '|' || filename FROM "
                                                    "screenshots"))
                                     .split('\n', Qt::SkipEmptyParts);
        for (const QString &row : rows) {
            const QImage shot(row.section('|', 1));
            bool all = !shot.isNull();
            for (const QPoint &at : {QPoint(shot.width() / 2, shot.height() / 2), QPoint(40, 40),
                                     QPoint(shot.width() - 40, shot.height() - 40)}) {
                all = all && near(shot.pixel(at), colour);
            }
            if (all)
                found << row.section('|', 0, 0);
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (onKWin()) {
            m_front = KWinScript::create();
            m_fakeInput = std::make_unique<FakeInput>();
            QVERIFY(m_front);
        } else if (onGnome()) {
            m_mutterInput = std::make_unique<MutterInput>();
            leaveOverview();
        } else {
            m_front = std::make_unique<SwayIpc>(SwayIpc::socketPath());
        }
    }

    void cleanup()
    {
        if (m_program && QTest::currentTestFailed()) {
            qInfo().noquote() << "The program said:\n" << m_program->errors();
            qInfo().noquote() << "The compositor said:\n" << compositorLog();
        }
        m_program.reset();
    }

    // Idle grows while nothing happens: the interval of use closes at the threshold.
    // Keys pressed then end the absence, and the next interval begins there.
    void idleGrowsAndEndsWithInput()
    {
        QVERIFY(start("inactive_seconds_total=2\nscreenshot_seconds_total=3600\n"));
        // The user works at first: an interval without input books nothing.
        QVERIFY2(programUp(), "the program's window did not come up");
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

        // Keys over a few seconds: a busy machine's ticks come late, and each must see them.
        const qint64 back = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < 8; ++i) {
            QVERIFY(pressKey());
            QTest::qWait(400);
        }
        QVERIFY2(waitUntil([&] { return sql(desktopRows) == QLatin1String("2"); }),
                 "the keys pressed did not end the absence");
        const qint64 begin = sql(QStringLiteral("SELECT begin FROM activity WHERE type = 'Desktop' "
                                                "ORDER BY begin DESC LIMIT 1"))
                                 .toLongLong();
        QVERIFY2(begin >= back - 1 && begin <= back + 4,
                 qPrintable(QStringLiteral("began at %1, keys at %2").arg(begin).arg(back)));
    }

    // A capture of the window the user works in: the output's size, its pixels, and where
    // the compositor names it, its title and handle. On GNOME the portal's permission is
    // granted beforehand, as an earlier answer left it.
    void capturesTheWindowInFront()
    {
        const QString title =
            QStringLiteral("Work in a Wayland window %1").arg(QCoreApplication::applicationPid());
        const QColor colour(200, 40, 160);
        ColourWindow work(title, colour);
        if (onGnome()) {
            // GNOME gives a new window of another program no focus: the work is there first.
            setScreenshotPermission({QStringLiteral("yes")});
            leaveOverview();
            work.showFullScreen();
            QVERIFY(waitUntil([&] { return work.isActiveWindow(); }));
        }
        QVERIFY(start("inactive_seconds_total=3600\nscreenshot_seconds_total=1\n"));
        QVERIFY2(programUp(), "the program's window did not come up");
        if (!onGnome()) {
            work.showFullScreen();
            QVERIFY2(waitUntil([&] { return focus().title == title; }), "no focus for the work");
        }
        const qint64 workId = focus().id;

        // GNOME names no window in front. A capture while the focus moves can name none.
        const QString expected = onGnome() ? QString() : title;
        QString sid;
        QVERIFY2(waitUntil([&] {
                     const QStringList shots = shotsOf(colour);
                     for (const QString &shot : shots) {
                         if (sql("SELECT window_name FROM screenshots WHERE sid = " + shot) ==
                             expected) {
                             sid = shot;
                         }
                     }
                     return !sid.isEmpty();
                 }),
                 "no capture shows the work window with its title");
        const QString where = QStringLiteral(" FROM screenshots WHERE sid = %1").arg(sid);
        // KWin's windows have no number two programs share.
        if (!onGnome() && !onKWin())
            QCOMPARE(sql("SELECT window_id" + where), QString::number(workId));
        // While its own window was in front it took none of itself.
        QCOMPARE(sql("SELECT Count(*) FROM screenshots WHERE window_name = 'Brisko Tolvy'"),
                 QStringLiteral("0"));

        const QStringList files =
            sql("SELECT filename || '|' || thumbnail_filename" + where).split('|');
        QImageReader reader(files.value(0));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), work.windowHandle()->screen()->size());
        QCOMPARE(QImage(files.value(1)).height(), 100);
        // The files the portal wrote go as soon as they are read. The portal writes each
        // capture under the same name, so the next one may be there for a moment.
        if (onGnome()) {
            const QRegularExpression written(QStringLiteral("answered with \"([^\"]+)\""));
            QStringList files;
            for (auto it = written.globalMatch(m_program->errors()); it.hasNext();)
                files << it.next().captured(1);
            QVERIFY(!files.isEmpty());
            QVERIFY2(waitUntil([&] {
                         return std::none_of(files.cbegin(), files.cend(),
                                             [](const QString &f) { return QFile::exists(f); });
                     }),
                     "a portal file was left");
        }

        // Each from the first source this compositor offers.
        const QString sources =
            onKWin() ? QStringLiteral("idle time from ext_idle_notifier_v1 - screenshots from "
                                      "KWin ScreenShot2 - window titles from a KWin script")
            : onGnome()
                ? QStringLiteral("idle time from org.gnome.Mutter.IdleMonitor - screenshots from "
                                 "the screenshot portal - window titles from nothing")
                : QStringLiteral("idle time from org_kde_kwin_idle - screenshots from "
                                 "zwlr_screencopy_manager_v1 - window titles from sway IPC");
        QVERIFY2(m_program->errors().contains(sources), qPrintable(m_program->errors()));
    }

    // A private window known by its application's id, not by its title: no capture while
    // it is in front, as on X11 by its WM_CLASS.
    void aPrivateWindowByItsClassIsNeverCaptured()
    {
        if (onGnome())
            QSKIP("GNOME names no window in front");
        // The compositor tells the id of this process's windows.
        QString windowClass;
        {
            const QString title =
                QStringLiteral("Probe %1").arg(QCoreApplication::applicationPid());
            ColourWindow probe(title, Qt::white);
            probe.show();
            QVERIFY(waitUntil([&] { return focus().title == title; }));
            windowClass = focus().windowClass;
        }
        QVERIFY2(!windowClass.isEmpty(), "the compositor named no application id");

        QVERIFY(start("inactive_seconds_total=3600\nscreenshot_seconds_total=1\nexclude_windows=" +
                      windowClass.toUtf8() + "\n"));
        QVERIFY2(programUp(), "the program's window did not come up");
        const QString title = QStringLiteral("Notes %1").arg(QCoreApplication::applicationPid());
        ColourWindow notes(title, QColor(40, 160, 200));
        notes.showFullScreen();
        QVERIFY2(waitUntil([&] { return focus().title == title; }), "no focus for the notes");
        QVERIFY(waitUntil([&] {
            return m_program->errors().contains("No capture: a private window is in front");
        }));
        // A capture decided before the notes came to the front may still be on its way, for
        // long on a busy machine: the count settles, and from then on none is added.
        QString rows;
        QElapsedTimer still;
        QVERIFY2(waitUntil([&] {
                     const QString now = sql(QStringLiteral("SELECT Count(*) FROM screenshots"));
                     if (now != rows || !still.isValid()) {
                         rows = now;
                         still.start();
                     }
                     return still.elapsed() >= 2000;
                 }),
                 "captures go on with the private window in front");
        QTest::qWait(3000);
        QCOMPARE(sql(QStringLiteral("SELECT Count(*) FROM screenshots")), rows);
        QCOMPARE(sql("SELECT Count(*) FROM screenshots WHERE window_name = '" + title + "'"),
                 QStringLiteral("0"));
    }

    // GNOME's first start: no capture until the user asked from the program's window; the
    // button's question is answered with keys, and the answer holds from then on.
    void firstStartAsksFromTheWindow_data()
    {
        QTest::addColumn<QList<quint32>>("answer");
        QTest::addColumn<bool>("allowed");
        // Captures every 3 s once allowed: the portal stores the answer a moment after its
        // dialog closed, and a capture in between, before our window has the focus back,
        // would be asked about again.
        QTest::addColumn<QByteArray>("settings");
        QTest::addRow("allowed") << QList<quint32>{KeyTab, KeyReturn} << true
                                 << QByteArray("inactive_seconds_total=3600\n"
                                               "screenshot_seconds_total=3\n");
        QTest::addRow("denied") << QList<quint32>{KeyEscape} << false
                                << QByteArray("inactive_seconds_total=3600\n"
                                              "screenshot_seconds_total=1\n");
    }

    void firstStartAsksFromTheWindow()
    {
        if (!onGnome())
            QSKIP("Only GNOME asks the user before a program may take screenshots");
        QFETCH(QList<quint32>, answer);
        QFETCH(bool, allowed);
        QFETCH(QByteArray, settings);
        setScreenshotPermission({});
        leaveOverview();
        QVERIFY(start(settings));
        QVERIFY2(programUp(), "the program's window did not come up");
        QTest::qWait(2000);
        QCOMPARE(sql("SELECT Count(*) FROM screenshots"), QStringLiteral("0"));

        // Alt+W: "Allow screenshots on this desktop…" in the program's window. The keys
        // that answer wait for the portal's dialog: sent before it, they would go to ours.
        const QString question = QStringLiteral("Allow Applications to Take Screenshots?");
        ShellTexts shell;
        QVERIFY(!shell.showing(question));
        // On a busy machine the window may have the keys only a while after it showed; the
        // user presses again when nothing happened.
        bool asked = false;
        for (int press = 0; press < 4 && !asked; ++press) {
            QVERIFY(m_mutterInput->keys({KeyAlt, KeyW}));
            asked = waitUntil([&] { return shell.showing(question); }, 8000);
        }
        QVERIFY2(asked, "the desktop showed no question");
        // The shell's dialog takes the keys once it has faded in.
        QTest::qWait(500);
        for (quint32 key : answer) {
            QVERIFY(m_mutterInput->keys({key}));
            QTest::qWait(300);
        }
        QVERIFY2(waitUntil([&] { return !shell.showing(question); }), "the question stayed");
        QVERIFY2(waitUntil([&] { return !screenshotPermission().isEmpty(); }, 10000),
                 "the desktop kept no answer");
        QCOMPARE(screenshotPermission(),
                 QStringList{allowed ? QStringLiteral("yes") : QStringLiteral("no")});
        if (allowed) {
            // Captures go ahead from now on: with the program's own window in front, the
            // next attempt gets as far as the test of the window in front.
            QVERIFY2(waitUntil([&] {
                         return m_program->errors().contains("No capture: our window is in front");
                     }),
                     "captures are still held back after the user allowed them");
            return;
        }
        // Denied: said, and no further question every second.
        QVERIFY(waitUntil([&] {
            return m_program->errors().contains(
                "Status: This desktop does not let Brisko Tolvy take screenshots");
        }));
        const int requests = m_program->errors().count("Asking the screenshot portal");
        QTest::qWait(3000);
        QCOMPARE(sql("SELECT Count(*) FROM screenshots"), QStringLiteral("0"));
        QCOMPARE(m_program->errors().count("Asking the screenshot portal"), requests);
    }

    // An answer the desktop kept from before: no capture, no question, and the user is told.
    void aKeptDenialStopsCaptures()
    {
        if (!onGnome())
            QSKIP("Only GNOME keeps an answer about screenshots");
        setScreenshotPermission({QStringLiteral("no")});
        QVERIFY(start("inactive_seconds_total=3600\nscreenshot_seconds_total=1\n"));
        QVERIFY2(programUp(), "the program's window did not come up");
        QVERIFY(waitUntil([&] {
            return m_program->errors().contains(
                "Status: This desktop does not let Brisko Tolvy take screenshots");
        }));
        QTest::qWait(3000);
        QCOMPARE(sql("SELECT Count(*) FROM screenshots"), QStringLiteral("0"));
        QVERIFY(!m_program->errors().contains("Asking the screenshot portal"));
    }
};

int main(int argc, char **argv)
{
    if (!useCompositor()) {
        qCritical("No compositor's env file in TOLVY_WAYLAND_DIR");
        return 1;
    }
    // A hung GNOME Shell would hold Qt's first round trip to it for good: said at once.
    if (onGnome() &&
        std::system("timeout 15 gdbus call --session --timeout 10 --dest org.gnome.Shell "
                    "--object-path /org/gnome/Shell --method org.freedesktop.DBus.Peer.Ping "
                    ">/dev/null 2>&1") != 0) {
        qCritical("GNOME Shell does not answer. Its log:\n%s", compositorLog().constData());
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
