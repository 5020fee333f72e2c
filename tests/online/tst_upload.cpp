#include "answers.h"
#include "browser.h"
#include "httpserver.h"
#include "ui/online/upload.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QListWidget>
#include <QProgressBar>
#include <QUrlQuery>

class TestUpload : public QObject
{
    Q_OBJECT

    std::unique_ptr<HttpServer> m_server;
    Browser m_browser;

    static QImage desktop()
    {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 20));
        return image;
    }

    // The uploads the server got; the update check at start also calls it.
    QList<HttpServer::Request> uploads() const
    {
        QList<HttpServer::Request> posts;
        for (const HttpServer::Request &r : m_server->requests) {
            if (r.target.startsWith("/upload"))
                posts << r;
        }
        return posts;
    }

    static QProgressBar *progress(WindowFixture &f)
    {
        return f.window->findChild<QProgressBar *>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "ftp", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    void init()
    {
        m_server = std::make_unique<HttpServer>();
        QVERIFY(m_server->isListening());
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), m_server->base());
        // The test server speaks plain http: as a user who agreed to that before.
        Prefs::store().setValue(QLatin1String(Prefs::PlainUploadsAllowed),
                                QStringList{m_server->base() + QStringLiteral("/upload")});
        m_browser.opened.clear();
        QApplication::clipboard()->clear();
    }

    void cleanup()
    {
        Prefs::store().clear();
        QCOMPARE(forgetAnswers(), 0); // each primed answer was taken
    }

    void bodyHasItsFixedLayout()
    {
        const QByteArray body = Upload::buildBody("/home/ann/x/1-screenshot.jpg", "IMAGE",
                                                  "/home/ann/x/1-t-screenshot.jpg", "THUMB");
        const int names = int(strlen("1-screenshot.jpg") + strlen("1-t-screenshot.jpg"));
        QCOMPARE(body.size() - names - 10, 323);
        QVERIFY(body.startsWith("\r\n-------------------------------7d935033608e2\r\n"));
        QVERIFY(body.endsWith("\r\n-------------------------------7d935033608e2--\r\n"));
        QVERIFY(!body.contains("/home/ann")); // only the names leave the machine
    }

    void uploadSendsTheScreenshot()
    {
        WindowFixture f(desktop());
        f.ws->titles.insert(0, QStringLiteral("Q&A = notes + more"));
        f.capture();
        f.trigger("actionReload");
        auto *list = f.window->findChild<QListWidget *>("listView");
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)->data(Qt::UserRole + 3).toString().isEmpty())
                list->setCurrentRow(row); // the current screenshot, with its title
        }
        m_server->answer = "http://pics.example/abc";
        QVERIFY(progress(f)->isHidden()); // nothing on its way
        f.trigger("actionUploadImage");
        QVERIFY(QTest::qWaitFor([&] { return !m_browser.opened.isEmpty(); }, 10000));

        QCOMPARE(uploads().size(), 1);
        const HttpServer::Request r = uploads()[0];
        QCOMPARE(r.method, QByteArray("POST"));
        const QUrl target(QString::fromLatin1(r.target));
        QCOMPARE(target.path(), QStringLiteral("/upload"));
        const QUrlQuery query(target);
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItems()[0].first, QStringLiteral("machine"));
        QCOMPARE(query.queryItemValue("machine"), Prefs::readString(Prefs::Guid, ""));
        QCOMPARE(query.queryItemValue("window_name", QUrl::FullyDecoded),
                 QStringLiteral("Q&A = notes + more"));
        QVERIFY(r.target.endsWith("&window_name=Q%26A%20%3D%20notes%20%2B%20more"));
        QCOMPARE(r.headers.value("content-type"),
                 QByteArray("multipart/form-data; boundary=-----------------------------"
                            "7d935033608e2"));
        QCOMPARE(r.headers.value("content-length").toInt(), r.body.size());

        // Exactly the two parts, with the two files' bytes.
        QFile image(list->currentItem()->data(Qt::UserRole + 1).toString());
        QFile thumb(list->currentItem()->data(Qt::UserRole + 2).toString());
        QVERIFY(image.open(QIODevice::ReadOnly) && thumb.open(QIODevice::ReadOnly));
        // The body split at its delimiters: empty lead, two parts, closing "--".
        const QByteArray delimiter = QByteArray("\r\n--") + Upload::Boundary;
        QList<QByteArray> parts;
        for (qsizetype from = 0;;) {
            const qsizetype at = r.body.indexOf(delimiter, from);
            parts << r.body.mid(from, at < 0 ? -1 : at - from);
            if (at < 0)
                break;
            from = at + delimiter.size();
        }
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QByteArray());
        QCOMPARE(parts[3], QByteArray("--\r\n"));
        QFile *files[] = {&image, &thumb};
        const char *names[] = {"file", "thumbfile"};
        for (int i = 0; i < 2; ++i) {
            const QByteArray head = QByteArray("\r\nContent-Disposition: form-data; name=\"") +
                                    names[i] + "\"; filename=\"" +
                                    QFileInfo(files[i]->fileName()).fileName().toLatin1() +
                                    "\"\r\nContent-Type: image/jpeg\r\n\r\n";
            QVERIFY(parts[i + 1].startsWith(head));
            QCOMPARE(parts[i + 1].mid(head.size()), files[i]->readAll());
        }

        // The answer: on the clipboard and in the browser; the bar back at 0.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://pics.example/abc"));
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl("http://pics.example/abc")});
        QTRY_COMPARE(progress(f)->value(), 0);
        QCOMPARE(progress(f)->maximum(), r.body.size()); // the bar followed the upload
        QVERIFY(progress(f)->isHidden());
    }

    // An address without encryption: the first upload to it asks, naming it; the answer
    // holds for that address, and another address is asked about anew.
    void plainAddressIsAskedAboutOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sent"); // uploads, of two
        QTest::addRow("agreed") << "Upload Unencrypted" << 2;
        QTest::addRow("refused") << "Cancel" << 0;
    }

    void plainAddressIsAskedAboutOnce()
    {
        QFETCH(QString, answer);
        QFETCH(int, sent);
        Prefs::store().remove(QLatin1String(Prefs::PlainUploadsAllowed));
        WindowFixture f(desktop());
        f.trigger("actionReload");
        m_server->answer = "http://pics.example/abc";
        Dialogs::Testing::takeShown();
        Dialogs::Testing::setNextAnswer(answer);
        f.trigger("actionUploadImage");
        const Dialogs::Shown asked = lastQuestion();
        QVERIFY2(asked.text.contains(m_server->base() + QStringLiteral("/upload ")),
                 qPrintable(asked.text));
        QVERIFY2(asked.text.contains(QStringLiteral("not encrypted")), qPrintable(asked.text));
        QVERIFY(!asked.text.contains(QStringLiteral("machine="))); // the query stays out of it
        QCOMPARE(asked.defaultButton, QStringLiteral("Cancel"));
        if (sent)
            QVERIFY(QTest::qWaitFor([&] { return uploads().size() == 1; }, 5000));

        f.trigger("actionUploadImage"); // the answer holds
        QCOMPARE(Dialogs::Testing::takeShown().size(), 0);
        QVERIFY(QTest::qWaitFor([&] { return uploads().size() == sent; }, 5000));
        QTest::qWait(300); // what should not be sent has had its time to
        QCOMPARE(uploads().size(), sent);
        if (!sent)
            QVERIFY2(f.status().contains(QStringLiteral("not encrypted")), qPrintable(f.status()));

        HttpServer other;
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), other.base());
        Dialogs::Testing::setNextAnswer(QStringLiteral("Cancel"));
        f.trigger("actionUploadImage");
        QVERIFY2(lastQuestion().text.contains(other.base()), qPrintable(lastQuestion().text));
        QCOMPARE(other.requests.size(), 0);
    }

    // Over https nothing is asked: the upload goes its way (here to nothing that answers).
    void encryptedAddressIsNotAsked()
    {
        Prefs::store().remove(QLatin1String(Prefs::PlainUploadsAllowed));
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl),
                                QStringLiteral("https://127.0.0.1:1"));
        WindowFixture f(desktop());
        f.trigger("actionReload");
        Dialogs::Testing::takeShown();
        f.trigger("actionUploadImage");
        QTRY_VERIFY_WITH_TIMEOUT(f.status().startsWith(QStringLiteral("The upload failed")), 10000);
        QCOMPARE(Dialogs::Testing::takeShown().size(), 0);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("failureShown");
        QTest::addRow("ftp address") << 200 << QByteArray("ftp://files.example/1")
                                     << "ftp://files.example/1" << false << false;
        QTest::addRow("empty body") << 200 << QByteArray() << "" << false << false;
        QTest::addRow("server error")
            << 500 << QByteArray("http://x.example/") << "" << false << true;
        QTest::addRow("line break after the address")
            << 200 << QByteArray("  http://pics.example/abc\r\n") << "http://pics.example/abc"
            << true << false;
        QTest::addRow("script") << 200 << QByteArray("javascript:alert(1)") << "javascript:alert(1)"
                                << false << false;
        QTest::addRow("web scheme without a host")
            << 200 << QByteArray("http:evil") << "http:evil" << false << false;
        QTest::addRow("a flood") << 200 << "http://x.example/" + QByteArray(20000, 'a') << ""
                                 << false << false;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, clipboard);
        QFETCH(bool, opened);
        QFETCH(bool, failureShown);
        WindowFixture f(desktop());
        f.trigger("actionReload");
        m_server->status = status;
        m_server->answer = answer;
        f.trigger("actionUploadImage");
        QVERIFY(QTest::qWaitFor([&] { return uploads().size() == 1; }, 5000));
        QTRY_COMPARE(progress(f)->value(), 0);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(!m_browser.opened.isEmpty(), opened);
        if (opened)
            QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(clipboard)});
        QCOMPARE(f.status().startsWith(QStringLiteral("The upload failed")), failureShown);
    }

    void webActionsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected"); // after the service address, or a folder
        QTest::addRow("Bugs") << "actionBugs"
                              << "/site/bug";
        QTest::addRow("Online") << "actionOnline"
                                << "/";
        QTest::addRow("Support") << "action_Support"
                                 << "/site/support";
        QTest::addRow("screenshot folder") << "actionOpen_Folder"
                                           << "screenshots";
    }

    void webActionsOpenTheirPages()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        WindowFixture f;
        f.trigger(action.toLatin1().constData());
        QCOMPARE(m_browser.opened.size(), 1);
        const QUrl url = m_browser.opened[0];
        if (url.isLocalFile()) {
            QCOMPARE(QDir(url.toLocalFile()).dirName(), expected);
            QVERIFY(QDir(url.toLocalFile()).exists());
        } else {
            QCOMPARE(url, QUrl(m_server->base() + expected));
        }
    }

    void titlesTravelAsOneValue_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("encoded");
        QTest::addRow("percent") << "50%41 done" << QByteArray("50%2541%20done");
        QTest::addRow("plus") << "a+b" << QByteArray("a%2Bb");
        QTest::addRow("empty") << "" << QByteArray("");
        QTest::addRow("null") << QString() << QByteArray("");
        QTest::addRow("not ASCII")
            << u"Zoë – 🙂"_qs << QByteArray("Zo%C3%AB%20%E2%80%93%20%F0%9F%99%82");
    }

    void titlesTravelAsOneValue()
    {
        QFETCH(QString, title);
        QFETCH(QByteArray, encoded);
        QCOMPARE(Upload::address(QStringLiteral("M"), title).query(QUrl::FullyEncoded).toLatin1(),
                 "machine=M&window_name=" + encoded);
    }

    void anyTitleComesBackWhole_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addRow("another query item") << "x&machine=evil&window_name=y#z";
        QTest::addRow("quotes and SQL") << R"(It's "x"'); DROP TABLE screenshots; --)";
        QTest::addRow("10,000 characters")
            << QString(u"Zoë 🙂 — שלום %41+"_qs).repeated(625);
        QTest::addRow("emoji") << u"👩‍👩‍👧 🇩🇪"_qs;
        QTest::addRow("right-to-left") << u"مرحبا \u202e שלום"_qs;
        QTest::addRow("control characters") << u"a\r\nb\tc\u0000d"_qs;
    }

    void anyTitleComesBackWhole()
    {
        QFETCH(QString, title);
        const QUrl url = Upload::address(QStringLiteral("M"), title);
        QVERIFY(url.isValid());
        QCOMPARE(url.fragment(), QString());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"machine", "M"}, {"window_name", title}}));
    }

    void identityIsMadeOnceAndRemadeWhenEmpty()
    {
        const QString first = Upload::machineId();
        QCOMPARE(first.size(), 36);
        QVERIFY(!first.contains('{'));
        QCOMPARE(Upload::machineId(), first);
        Prefs::store().setValue(QLatin1String(Prefs::Guid), QString());
        const QString again = Upload::machineId();
        QCOMPARE(again.size(), 36);
        QVERIFY(again != first);
    }

    void nothingToSend_data()
    {
        QTest::addColumn<bool>("withScreenshot");
        QTest::addRow("no current screenshot") << false;
        QTest::addRow("its file is gone") << true;
    }

    void nothingToSend()
    {
        QFETCH(bool, withScreenshot);
        WindowFixture f(withScreenshot ? desktop() : QImage());
        if (withScreenshot) {
            f.trigger("actionReload");
            QVERIFY(QFile::remove(f.window->findChild<QListWidget *>("listView")
                                      ->item(0)
                                      ->data(Qt::UserRole + 1)
                                      .toString()));
        }
        f.trigger("actionUploadImage");
        QTest::qWait(300);
        QCOMPARE(uploads().size(), 0);
        QVERIFY(!f.status().isEmpty());
    }
};

TOLVY_TEST_MAIN(TestUpload, QApplication)
#include "tst_upload.moc"
