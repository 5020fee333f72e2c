#include "browser.h"
#include "httpserver.h"
#include "ui/online/updatemanager.h"
#include "ui/online/upload.h"
#include "storage/preferences.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// Pieces a hostile or broken service might answer with, glued together at random with
// random bytes between them.
const QList<QByteArray> pieces = {"http://",
                                  "https://",
                                  "HTTPS://",
                                  "ftp://",
                                  "file:///etc/passwd",
                                  "javascript:alert(1)",
                                  "data:text/html,<b>x</b>",
                                  "mailto:a@b.example",
                                  "//evil.example/",
                                  "http:evil",
                                  "pics.example",
                                  "/x?y=1#z",
                                  "user:pw@",
                                  "[::1]",
                                  ":8080",
                                  "%00",
                                  "%0a",
                                  "%2e%2e/",
                                  "<a href=\"file:///etc/passwd\">",
                                  "</a>",
                                  "<img src=x>",
                                  "<script>alert(1)</script>",
                                  "<b>",
                                  "</p><p>",
                                  "<table><tr><td>",
                                  "<!--",
                                  "-->",
                                  "&lt;",
                                  "&amp;",
                                  "&#60;",
                                  "&#x3c;",
                                  "<style>*{}</style>",
                                  "<br>",
                                  "\"",
                                  "'",
                                  "\\",
                                  " ",
                                  "\t",
                                  "\r\n",
                                  "\n\n",
                                  QByteArray(1, '\0'),
                                  "\xc3",
                                  "\xc3\xa9",
                                  "\xed\xa0\x80",
                                  "\xf0\x9f\x99\x82",
                                  "\xe2\x80\xae",
                                  "\xe2\x80\xa8",
                                  "\xe2\x80\xa9",
                                  "\xef\xbb\xbf",
                                  "\xc2\xa0",
                                  "1.0",
                                  "0.2 Beta",
                                  "DOWNLOAD_URL",
                                  "NEW_VERSION"};

QByteArray randomAnswer(QRandomGenerator &rng)
{
    // One in four starts as a web address would, so that some of them are opened.
    QByteArray answer = rng.bounded(4) == 0 ? "https://pics.example/" : "";
    const int parts = int(rng.bounded(10));
    for (int i = 0; i < parts; ++i) {
        if (rng.bounded(3) == 0) {
            const int length = int(rng.bounded(rng.bounded(8) == 0 ? 3000 : 12));
            for (int j = 0; j < length; ++j)
                answer += char(rng.bounded(256));
        } else {
            answer += pieces[int(rng.bounded(quint32(pieces.size())))];
        }
    }
    if (rng.bounded(50) == 0)
        answer += QByteArray(int(rng.bounded(20000)), 'A'); // a flood
    return answer;
}

// Every link target in a document and whether it holds an image.
struct Rendered
{
    QStringList anchors;
    bool image = false;
    int blocks = 0;
    QString text;
};

Rendered render(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    Rendered result;
    result.blocks = doc.blockCount();
    result.text = doc.toPlainText();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor())
                result.anchors << format.anchorHref();
            result.image = result.image || format.isImageFormat();
        }
    }
    return result;
}

// Whether shown is the start of answer as plain text: what is printable ASCII shows
// exactly; otherwise the characters shown all come from the answer, in its order, and
// none of them is a control character.
bool shownAsText(const QString &answer, const QString &shown)
{
    const QString start = answer.left(100);
    const bool printable = std::all_of(start.begin(), start.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
    if (printable)
        return shown == start.simplified();
    qsizetype from = 0;
    for (const QChar c : shown) {
        if (c.category() == QChar::Other_Control)
            return false;
        if (c.isSpace())
            continue;
        from = answer.indexOf(c, from);
        if (from < 0)
            return false;
        ++from;
    }
    return true;
}

} // namespace

// Answers of the upload and update service made up from a seed: the program must not
// crash, must render none of them and must open nothing but web pages.
class TestAnswers : public QObject
{
    Q_OBJECT

    quint32 m_seed = 0;
    int m_count = 0;
    Browser m_browser;
    const QStringList m_schemes = {"http", "https",  "ftp",  "file",  "javascript",
                                   "data", "mailto", "evil", "about", "HTTPS"};

private Q_SLOTS:
    void initTestCase()
    {
        m_seed = qEnvironmentVariableIsSet("TOLVY_FUZZ_SEED")
                     ? quint32(qEnvironmentVariable("TOLVY_FUZZ_SEED").toUInt())
                     : QRandomGenerator::system()->generate();
        m_count = qEnvironmentVariableIsSet("TOLVY_FUZZ_ANSWERS")
                      ? qEnvironmentVariableIntValue("TOLVY_FUZZ_ANSWERS")
                      : 8000;
        qInfo("seed %u (TOLVY_FUZZ_SEED=%u repeats this run), %d answers per test", m_seed, m_seed,
              m_count);
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
    }

    void cleanupTestCase()
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void cleanup() { Prefs::store().clear(); }

    void uploadAnswers()
    {
        QRandomGenerator rng(m_seed);
        int addresses = 0, pages = 0;
        for (int i = 0; i < m_count; ++i) {
            const QByteArray body = randomAnswer(rng);
            const QString address = Upload::answerAddress(body);
            const QUrl page = Upload::pageToOpen(address);
            const QByteArray where =
                "answer " + QByteArray::number(i) + ": " + body.toPercentEncoding();
            if (!address.isEmpty()) {
                ++addresses;
                QVERIFY2(address.size() <= Upload::MaxAddressLength, where);
                QVERIFY2(address == address.trimmed(), where);
                QVERIFY2(QString::fromLatin1(body).contains(address), where);
            }
            if (!page.isEmpty()) {
                ++pages;
                QVERIFY2(!address.isEmpty(), where);
                QVERIFY2(page.scheme() == "http" || page.scheme() == "https", where);
                QVERIFY2(!page.host().isEmpty(), where);
            }
        }
        qInfo("%d upload answers: %d gave an address, %d a page to open", m_count, addresses,
              pages);
    }

    void updateAnswers()
    {
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), "https://tolvy.example");
        UpdateManager window(nullptr);
        const Rendered plain = render(window.messageFor(QStringLiteral("1.0")));
        QCOMPARE(plain.anchors, QStringList({"https://tolvy.example/download",
                                             "https://tolvy.example/changelog"}));
        const QString line = QStringLiteral("The latest version is: ");

        // First the answers the fuzzing found, then random ones: U+FDD0 and U+FDD1 are what
        // Qt's rich text marks a frame with.
        const QStringList found{u"2.0\uFDD0 \uFDD1x"_qs, u"\uFDD1\uFDD1\uFDD0"_qs,
                                u"3\uFFFF\uFDEF"_qs};
        QRandomGenerator rng(m_seed + 1);
        for (int i = 0; i < m_count + found.size(); ++i) {
            const QByteArray body = i < found.size() ? found.at(i).toUtf8() : randomAnswer(rng);
            const QString answer = QString::fromUtf8(body);
            const Rendered shown = render(window.messageFor(answer));
            const QByteArray where =
                "answer " + QByteArray::number(i) + ": " + body.toPercentEncoding();
            QVERIFY2(shown.anchors == plain.anchors, where);
            QVERIFY2(!shown.image, where);
            QVERIFY2(shown.blocks == plain.blocks, where);
            // Shown as the text it is, on its one line.
            const qsizetype at = shown.text.indexOf(line);
            QVERIFY2(at >= 0, where);
            const QString version =
                shown.text.mid(at + line.size()).section(QLatin1Char('\n'), 0, 0).simplified();
            QVERIFY2(version.size() <= 100, where);
            QVERIFY2(shownAsText(answer, version), where);
        }
    }

    // Some of them through a real server into the running program's upload and update
    // check, with statuses good and bad.
    void throughTheNetwork()
    {
        HttpServer server;
        QVERIFY(server.isListening());
        Prefs::store().setValue(QLatin1String(Prefs::ServiceUrl), server.base());
        // The test server speaks plain http: as a user who agreed to that before.
        Prefs::store().setValue(QLatin1String(Prefs::PlainUploadsAllowed),
                                QStringList{server.base() + QStringLiteral("/upload")});
        QImage desktop(32, 24, QImage::Format_RGB32);
        desktop.fill(Qt::red);
        WindowFixture f(desktop);
        f.trigger("actionReload");
        auto *updates = f.window->findChild<UpdateManager *>();
        auto *browser = updates->findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
        auto busy = [&](QObject *owner) {
            return !owner->findChildren<QNetworkAccessManager *>(Qt::FindDirectChildrenOnly)
                        .isEmpty();
        };
        QVERIFY(QTest::qWaitFor([&] { return !busy(updates); }, 5000)); // the check at start
        const QString download = server.base() + QStringLiteral("/download");

        QRandomGenerator rng(m_seed + 2);
        const int statuses[] = {200, 200, 200, 201, 204, 301, 404, 500};
        const int rounds = qMax(1, m_count / 80);
        m_browser.opened.clear();
        for (int i = 0; i < rounds; ++i) {
            server.answer = randomAnswer(rng);
            server.status = statuses[rng.bounded(8)];
            const QByteArray where =
                "answer " + QByteArray::number(i) + ": " + server.answer.toPercentEncoding();
            f.trigger("actionUploadImage");
            QVERIFY2(QTest::qWaitFor([&] { return !busy(f.window.get()); }, 20000), where);
            updates->startCheck();
            QVERIFY2(QTest::qWaitFor([&] { return !busy(updates); }, 20000), where);
            const Rendered shown = render(browser->toHtml());
            // The form's own links, filled in once an answer was shown.
            QVERIFY2(shown.anchors == QStringList({"DOWNLOAD_URL", "CHANGELOG_URL"}) ||
                         shown.anchors == QStringList({download, server.base() + "/changelog"}),
                     where);
            QVERIFY2(!shown.image, where);
        }
        for (const QUrl &url : std::as_const(m_browser.opened)) {
            QVERIFY2(url.scheme() == "http" || url.scheme() == "https", qPrintable(url.toString()));
            QVERIFY(!url.host().isEmpty());
        }
        qInfo("%d answers through the network, %d pages opened", rounds,
              int(m_browser.opened.size()));
    }
};

TOLVY_TEST_MAIN(TestAnswers, QApplication)
#include "tst_answers.moc"
