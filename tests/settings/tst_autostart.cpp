#include "answers.h"
#include "platform/autostart.h"
#include "ui/settings/settings.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

// Starting at login: the freedesktop autostart entry as the session reads it, the check
// box in the settings, and the one-time offer in the main window.
class TestAutostart : public QObject
{
    Q_OBJECT

    static QString entry() { return Autostart::location(); }
    static QString autostartDir() { return QFileInfo(entry()).path(); }

    static bool writeEntry(const QByteArray &text)
    {
        QDir().mkpath(autostartDir());
        QFile file(entry());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    static QByteArray readEntry()
    {
        QFile file(entry());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file where the folder should be: nothing can be written inside it, even as root.
    static void blockAutostartDir()
    {
        QDir(autostartDir()).removeRecursively();
        QFile block(autostartDir());
        QVERIFY(block.open(QIODevice::WriteOnly));
    }
    static bool asked()
    {
        return Prefs::store().value(QLatin1String(Prefs::AutostartAsked), false).toBool();
    }
    static void pressInSettings(bool check, QDialogButtonBox::StandardButton button)
    {
        Settings dialog(nullptr);
        dialog.findChild<QCheckBox *>("startAtLogin")->setChecked(check);
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(button)->click();
    }

private Q_SLOTS:
    void cleanup()
    {
        QFile::remove(autostartDir());
        QDir(autostartDir()).removeRecursively();
        Prefs::store().clear();
        QCOMPARE(Dialogs::Testing::unusedAnswers(), 0);
        Dialogs::Testing::reset();
    }

    void entryIsWrittenWhereTheSessionLooksAndRemoved()
    {
        // Where the session looks: $XDG_CONFIG_HOME/autostart.
        QCOMPARE(entry(), qEnvironmentVariable("XDG_CONFIG_HOME") +
                              "/autostart/example.corvane.BriskoTolvy.desktop");
        QVERIFY(!Autostart::enabled());

        QString error;
        QVERIFY2(Autostart::setEnabled(true, &error), qPrintable(error));
        QVERIFY(Autostart::enabled());
        const QList<QByteArray> lines = readEntry().split('\n');
        QVERIFY(lines.contains("Exec=brisko-tolvy --hidden"));
        QVERIFY(lines.contains("X-GNOME-Autostart-enabled=true"));
        QVERIFY(lines.contains("Type=Application"));
        QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
        // As the desktops' own validator sees it: no errors, no warnings.
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry()});
        QVERIFY2(validate.waitForFinished(10000), "desktop-file-validate did not run");
        const QByteArray said = validate.readAll();
        QVERIFY2(validate.exitCode() == 0 && !said.contains("error:") && !said.contains("warning:"),
                 said.constData());

        QVERIFY(Autostart::setEnabled(false, &error));
        QVERIFY(!QFile::exists(entry()));
        QVERIFY(!Autostart::enabled());
        QVERIFY2(Autostart::setEnabled(false, &error), "nothing to remove is no failure");
    }

    void desktopSwitchesAreRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=brisko-tolvy --hidden\n";
        QTest::addRow("ours") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::addRow("switched off in GNOME") << head + "X-GNOME-Autostart-enabled=false\n"
                                               << false;
        QTest::addRow("hidden by the user") << head + "Hidden=true\n" << false;
        QTest::addRow("hidden=false") << head + "Hidden=false\n" << true;
        QTest::addRow("empty file") << QByteArray() << true;
    }

    // The user's desktop settings may have switched our entry off without removing it.
    void desktopSwitchesAreRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        QVERIFY(writeEntry(text));
        QCOMPARE(Autostart::enabled(), enabled);
        // The settings show what the session will do, and turning it on repairs the entry.
        Settings dialog(nullptr);
        QCOMPARE(dialog.findChild<QCheckBox *>("startAtLogin")->isChecked(), enabled);
        QVERIFY(Autostart::setEnabled(true));
        QVERIFY(Autostart::enabled());
    }

    void unwritableFolderIsAFailure()
    {
        blockAutostartDir();
        QString error;
        QVERIFY(!Autostart::setEnabled(true, &error));
        QVERIFY2(error.contains(autostartDir()), qPrintable(error));
        QVERIFY(!Autostart::enabled());
    }

    void settingsCheckBox_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("after");
        QTest::addRow("off by default, turned on") << false << true << true << true;
        QTest::addRow("turned off") << true << false << true << false;
        QTest::addRow("left on") << true << true << true << true;
        QTest::addRow("left off") << false << false << true << false;
        QTest::addRow("turned on, then Cancel") << false << true << false << false;
        QTest::addRow("turned off, then Cancel") << true << false << false << true;
    }

    void settingsCheckBox()
    {
        QFETCH(bool, before);
        QFETCH(bool, check);
        QFETCH(bool, ok);
        QFETCH(bool, after);
        QVERIFY(Autostart::setEnabled(before));
        {
            Settings dialog(nullptr);
            QCOMPARE(dialog.findChild<QCheckBox *>("startAtLogin")->isChecked(), before);
        }
        pressInSettings(check, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        QCOMPARE(QFile::exists(entry()), after);
        QCOMPARE(Autostart::enabled(), after);
        QCOMPARE(asked(), ok); // an answer of its own to the offer
        QVERIFY(Dialogs::Testing::takeShown().isEmpty());
    }

    void settingsTellWhenTheEntryCannotBeWritten()
    {
        blockAutostartDir();
        Dialogs::Testing::setNextAnswer(QStringLiteral("OK"));
        pressInSettings(true, QDialogButtonBox::Ok);
        const Dialogs::Shown told = lastQuestion();
        QCOMPARE(told.text, QStringLiteral("Brisko Tolvy cannot be set to start at login."));
        QVERIFY2(told.detail.contains(autostartDir()), qPrintable(told.detail));
        // The other values were stored all the same.
        QVERIFY(Prefs::store().contains(QLatin1String(Prefs::ScreenshotQuality)));
    }

    void offerAtFirstStart_data()
    {
        QTest::addColumn<QString>("button"); // empty: the user leaves it
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("again"); // offered at the next start
        QTest::addRow("start at login") << "autostartYes" << true << false;
        QTest::addRow("not now") << "autostartNo" << false << false;
        QTest::addRow("left alone") << "" << false << true;
    }

    // The question never blocks a start: it is a bar in the window, answered or not.
    void offerAtFirstStart()
    {
        QFETCH(QString, button);
        QFETCH(bool, started);
        QFETCH(bool, again);
        WindowFixture f;
        QVERIFY(f.window->startedUp());
        auto *offer = f.window->findChild<QWidget *>("autostartOffer");
        QVERIFY(offer);
        QVERIFY(showForClicks(f.window.get()));
        QVERIFY(offer->isVisible());
        if (!button.isEmpty()) {
            auto *press = offer->findChild<QPushButton *>(button);
            QVERIFY(press);
            QTest::mouseClick(press, Qt::LeftButton);
            QTRY_VERIFY(!f.window->findChild<QWidget *>("autostartOffer"));
        }
        QCOMPARE(QFile::exists(entry()), started);
        f.restart();
        QCOMPARE(f.window->findChild<QWidget *>("autostartOffer") != nullptr, again);
    }

    void noOfferWhenAlreadyStartingAtLogin()
    {
        QVERIFY(Autostart::setEnabled(true));
        WindowFixture f;
        QVERIFY(!f.window->findChild<QWidget *>("autostartOffer"));
    }

    void offerTellsWhenTheEntryCannotBeWritten()
    {
        blockAutostartDir();
        WindowFixture f;
        auto *offer = f.window->findChild<QWidget *>("autostartOffer");
        QVERIFY(offer);
        QVERIFY(showForClicks(f.window.get()));
        Dialogs::Testing::setNextAnswer(QStringLiteral("OK"));
        QTest::mouseClick(offer->findChild<QPushButton *>("autostartYes"), Qt::LeftButton);
        QCOMPARE(lastQuestion().text,
                 QStringLiteral("Brisko Tolvy cannot be set to start at login."));
        // Still there, and asked again at the next start.
        QVERIFY(offer->isVisible());
        QVERIFY(!asked());
    }
};

TOLVY_TEST_MAIN(TestAutostart, QApplication)
#include "tst_autostart.moc"
