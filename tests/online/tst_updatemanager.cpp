#include "httpserver.h"
#include "online/updatemanager.h"
#include "storage/preferences.h"
#include "testmain.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrlQuery>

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
            "<a href=\"file:///etc/passwd\">1.0</a><img src=x>" + QByteArray(200, 'z');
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
