#include "online/weblinks.h"

#include "storage/preferences.h"

#include <QUrlQuery>

namespace WebLinks {

namespace {

QUrl under(const char *key, const char *fallback, const QString &path)
{
    QUrl url(Prefs::readString(key, fallback));
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

QUrl withQuery(const QString &endpoint, const QList<QPair<QString, QString>> &items)
{
    QUrl url(endpoint);
    QUrlQuery query;
    query.setQueryItems(items);
    // Values fully encoded: "&", "=" and "+" in them stay part of the value.
    url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

} // namespace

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

QUrl homePage()
{
    return serviceUrl(QStringLiteral("/"));
}

QUrl twitterShare()
{
    return withQuery(QStringLiteral("https://twitter.com/share"),
                     {{QStringLiteral("text"),
                       QStringLiteral("Check out Brisko Tolvy, it automatically takes screenshots. "
                                      "Improves productivity and great for billing too.")},
                      {QStringLiteral("url"), productPage().toString()}});
}

QUrl googleShare()
{
    return withQuery(QStringLiteral("https://plus.google.com/_/+1/confirm"),
                     {{QStringLiteral("url"), productPage().toString()}});
}

QUrl facebookShare()
{
    return withQuery(QStringLiteral("http://www.facebook.com/share.php"),
                     {{QStringLiteral("u"), productPage().toString()}});
}

} // namespace WebLinks
