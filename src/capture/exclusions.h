#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Capture {

// What the exclusion list holds before the user changes it: password managers and the
// private windows of the common browsers.
QStringList defaultExclusions();

// Windows never to capture. Each entry is a substring, any case, or after "re:" a regular
// expression; either is matched against the front window's title and against its class.
class Exclusions
{
public:
    explicit Exclusions(const QStringList &entries);
    // The entries as the preferences hold them, the defaults when none are stored.
    static QStringList entries();
    static Exclusions fromPreferences() { return Exclusions(entries()); }

    bool matches(const QString &title, const QString &windowClass) const;

private:
    QStringList m_substrings;
    QList<QRegularExpression> m_patterns;
};

} // namespace Capture
