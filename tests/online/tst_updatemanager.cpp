#include "answers.h"
#include "httpserver.h"
#include "ui/online/updatemanager.h"
#include "online/weblinks.h"
#include "storage/preferences.h"
#include "testmain.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrlQuery>
#include <QVersionNumber>

class TestUpdateManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<UpdateManager> m_window;

    // One check answered with answer; returns when the window has handled it.
    bool check(const QByteArray &answer, int status = 200)
    {
        m_server->answer = answer;
        m_server->status = status;
        m_window->startCheck();
        // The check's access manager goes once its reply is handled.
        auto managers = [&] { return m_window->findChildren<QNetworkAccessManager *>().size(); };
        if (managers() == 0)
            return false;
        return QTest::qWaitFor([&] { return managers() == 0; }, 5000);
    }

    QString shownText() const
    {
        return m_window->findChild<QTextBrowser *>("textBrowser")->toPlainText();
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<HttpServer>();
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), m_server->base());
        m_window = std::make_unique<UpdateManager>(nullptr);
    }
    void cleanup()
    {
        m_window.reset();
        Prefs::store().clear();
        QCOMPARE(forgetAnswers(), 0);
    }

    void asksForTheLatestVersion()
    {
        QVERIFY(check(QByteArray()));
        const QUrl target(QString::fromLatin1(m_server->requests[0].target));
        QCOMPARE(m_server->requests[0].method, QByteArray("GET"));
        QCOMPARE(target.path(), QStringLiteral("/update"));
        // The build's own version, as CMake's project() gives it.
        QCOMPARE(QUrlQuery(target).queryItemValue("version", QUrl::FullyDecoded),
                 QLatin1String(TOLVY_VERSION));
        QVERIFY(!m_window->isVisible()); // nothing new
    }

    void newVersionIsShownWithLinks()
    {
        QVERIFY(check("0.2 Beta"));
        QVERIFY(m_window->isVisible());
        QVERIFY(shownText().contains(QStringLiteral("You are currently running version: ") +
                                     QLatin1String(TOLVY_VERSION)));
        QVERIFY(shownText().contains(QStringLiteral("The latest version is: 0.2 Beta")));
        const QString html = m_window->findChild<QTextBrowser *>("textBrowser")->toHtml();
        QVERIFY(html.contains(m_server->base() + "/download"));
        QVERIFY(html.contains(m_server->base() + "/changelog"));

        QVERIFY(check("0.3"));
        QVERIFY(shownText().contains(QStringLiteral("The latest version is: 0.3")));
        QVERIFY(!shownText().contains(QStringLiteral("0.2 Beta")));

        QVERIFY(check(QByteArray())); // and the next empty answer hides it
        QVERIFY(!m_window->isVisible());
    }

    void answerIsShownAsText()
    {
        const QByteArray hostile =
            "9.0 <a href=\"file:///etc/passwd\">1.0</a><img src=x>" + QByteArray(200, 'z');
        QVERIFY(check(hostile));
        const QString html = m_window->findChild<QTextBrowser *>("textBrowser")->toHtml();
        QVERIFY(!html.contains(QStringLiteral("file:///etc/passwd\"")));
        QVERIFY(shownText().contains(QStringLiteral("<a href=\"file:///etc/passwd\">1.0</a>")));
        QVERIFY(!shownText().contains(QString(101, 'z'))); // cut at 100 characters
    }

    // Each hides a window that an earlier answer opened, and never shows an empty version.
    void nothingNewShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addRow("empty") << QByteArray() << 200;
        QTest::addRow("a line break") << QByteArray("\n") << 200;
        QTest::addRow("white space") << QByteArray(" \r\n\t ") << 200;
        QTest::addRow("error page") << QByteArray("<html>Not Found</html>") << 404;
    }
    void nothingNewShowsNothing()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QVERIFY(check("0.2 Beta"));
        QVERIFY(m_window->isVisible());
        QVERIFY(check(answer, status));
        QVERIFY(!m_window->isVisible());
    }

    // Only a newer version is announced; the running one, an older one or an answer that
    // names none is nothing new.
    void onlyANewerVersionIsAnnounced_data()
    {
        const QVersionNumber running = QVersionNumber::fromString(WebLinks::Version);
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("shown");
        QTest::addRow("the running version") << running.toString().toLatin1() << false;
        QTest::addRow("the running version, named")
            << QByteArray(WebLinks::Version) + " (stable)" << false;
        QTest::addRow("an older one") << QByteArray("0.0.1") << false;
        QTest::addRow("a newer one")
            << QVersionNumber(running.majorVersion(), running.minorVersion() + 1)
                   .toString()
                   .toLatin1()
            << true;
        QTest::addRow("no version") << QByteArray("Service unavailable") << false;
    }
    void onlyANewerVersionIsAnnounced()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, shown);
        QVERIFY(check(answer));
        QCOMPARE(m_window->isVisible(), shown);
    }

    // Asked for by hand, the check always says how it went.
    void byHandItSaysHowItWent_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // empty: the window shows instead
        const QString latest =
            QStringLiteral("You have the latest version (%1).").arg(WebLinks::Version);
        QTest::addRow("nothing new") << QByteArray("\n") << 200 << latest;
        QTest::addRow("the running version") << QByteArray(WebLinks::Version) << 200 << latest;
        QTest::addRow("server error")
            << QByteArray() << 500
            << "The check for updates failed: the web site answered with status 500";
        QTest::addRow("no version")
            << QByteArray("<html>Sign in to the network</html>") << 200
            << "The check for updates failed: the web site's answer names no version.";
        QTest::addRow("newer") << QByteArray("99.0") << 200 << QString();
    }
    void byHandItSaysHowItWent()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, told);
        m_server->answer = answer;
        m_server->status = status;
        if (!told.isEmpty())
            Dialogs::Testing::setNextAnswer(QStringLiteral("OK"));
        m_window->startCheck(true);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_window->findChildren<QNetworkAccessManager *>().isEmpty(); }, 5000));
        QCOMPARE(lastQuestion().text, told);
        QCOMPARE(m_window->isVisible(), told.isEmpty());

        // At start and every day it stays quiet.
        QVERIFY(check(QByteArray()));
        QCOMPARE(lastQuestion().text, QString());
    }

    void closeButtonLeavesItOpen()
    {
        QVERIFY(check("0.2 Beta"));
        m_window->close();
        QVERIFY(m_window->isVisible());
        m_window->findChild<QPushButton *>("btnClose")->click();
        QVERIFY(!m_window->isVisible());
    }
};

TOLVY_TEST_MAIN(TestUpdateManager, QApplication)
#include "tst_updatemanager.moc"
