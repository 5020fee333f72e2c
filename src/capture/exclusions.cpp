#include "capture/exclusions.h"

#include "core/logging.h"
#include "storage/preferences.h"

namespace Capture {

QStringList defaultExclusions()
{
    return {QStringLiteral("KeePassXC"), QStringLiteral("KeePass"),
            QStringLiteral("Bitwarden"), QStringLiteral("1Password"),
            QStringLiteral("LastPass"),  QStringLiteral("Private Browsing"),
            QStringLiteral("InPrivate"), QStringLiteral("Incognito")};
}

Exclusions::Exclusions(const QStringList &entries)
{
    const QLatin1String prefix("re:");
    for (const QString &entry : entries) {
        if (!entry.startsWith(prefix)) {
            // An empty entry would match every window and stop all captures.
            if (!entry.trimmed().isEmpty())
                m_substrings << entry;
            continue;
        }
        QRegularExpression pattern(entry.mid(prefix.size()));
        if (pattern.pattern().isEmpty())
            continue;
        if (!pattern.isValid()) {
            qCWarning(lcCapture) << "The exclusion" << entry
                                 << "is no regular expression:" << pattern.errorString();
            continue;
        }
        m_patterns << pattern;
    }
}

QStringList Exclusions::entries()
{
    const QVariant stored = Prefs::store().value(QLatin1String(Prefs::ExcludeWindows));
    return stored.isValid() ? stored.toStringList() : defaultExclusions();
}

bool Exclusions::matches(const QString &title, const QString &windowClass) const
{
    for (const QString &text : {title, windowClass}) {
        if (text.isEmpty())
            continue;
        for (const QString &part : m_substrings) {
            if (text.contains(part, Qt::CaseInsensitive))
                return true;
        }
        for (const QRegularExpression &pattern : m_patterns) {
            if (pattern.match(text).hasMatch())
                return true;
        }
    }
    return false;
}

} // namespace Capture
