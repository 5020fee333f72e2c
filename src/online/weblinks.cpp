#include "online/weblinks.h"

#include "storage/preferences.h"

#include <QStringList>

namespace WebLinks {

namespace {

// Only a web address can be a base: a typo, "file:" or "javascript:" would send uploads
// and update checks elsewhere, or open something that is no web page.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QUrl under(const char *key, const char *fallback, const QString &path)
{
    QUrl url(Prefs::readString(key, fallback), QUrl::StrictMode);
    if (!isWebAddress(url))
        url = QUrl(QString::fromUtf8(fallback));
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

} // namespace

QUrl withQuery(const QUrl &base, const QList<QPair<QString, QString>> &items)
{
    QStringList pairs;
    for (const auto &[key, value] : items) {
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                     QUrl::toPercentEncoding(value));
    }
    QUrl url = base;
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QUrl serviceUrl(const QString &path)
{
    return under(Prefs::ServiceUrl, Prefs::ServiceUrlDefault, path);
}

QUrl makerUrl(const QString &path)
{
    return under(Prefs::MakerUrl, Prefs::MakerUrlDefault, path);
}

QUrl productPage()
{
    return makerUrl(QStringLiteral("/software/automatic-screenshots/"));
}

QUrl bugPage()
{
    return serviceUrl(QStringLiteral("/site/bug"));
}

QUrl supportPage()
{
    return serviceUrl(QStringLiteral("/site/support"));
}

QUrl homePage()
{
    return serviceUrl(QStringLiteral("/"));
}

QUrl twitterShare()
{
    return withQuery(QUrl(QStringLiteral("https://twitter.com/share")),
                     {{QStringLiteral("text"),
                       QStringLiteral("Check out Brisko Tolvy, it automatically takes screenshots. "
                                      "Improves productivity and great for billing too.")},
                      {QStringLiteral("url"), productPage().toString()}});
}

QUrl facebookShare()
{
    return withQuery(QUrl(QStringLiteral("http://www.facebook.com/share.php")),
                     {{QStringLiteral("u"), productPage().toString()}});
}

} // namespace WebLinks
