#pragma once

#include <QUrl>

// The web addresses the program opens. The hosts of the product and maker sites come from
// the settings service_url and maker_url; paths and query keys are fixed.
namespace WebLinks {

inline constexpr char Version[] = "0.1 Alpha";

// base with its query replaced by items, each key and value percent-encoded whole:
// "&", "=", "+" and "%" in a value stay part of it.
QUrl withQuery(const QUrl &base, const QList<QPair<QString, QString>> &items);

QUrl serviceUrl(const QString &path); // the product web site
QUrl makerUrl(const QString &path);   // the maker's web site
QUrl productPage();                   // the program's page on the maker's site

QUrl bugPage();
QUrl supportPage();
QUrl homePage();
QUrl twitterShare();
QUrl facebookShare();

} // namespace WebLinks
