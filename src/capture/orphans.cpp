#include "capture/orphans.h"

#include "app/logging.h"
#include "storage/sqlerror.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace Capture {

namespace {

// The capture moment a file name starts with: "1400000000123-screenshot.jpg" and its
// thumbnail; -1 for a name that is not one of ours.
qint64 momentOf(const QString &fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return -1;
    bool ok = false;
    const qint64 ms = QStringView(fileName).left(dash).toLongLong(&ok);
    return ok && ms >= 0 ? ms : -1;
}

// Files below this moment are taken to belong to a row. -1 when it cannot be told: then
// nothing is removed.
qint64 newestMoment()
{
    QSqlQuery newest;
    newest.prepare(
        QStringLiteral("SELECT filename, date_created FROM screenshots ORDER BY sid DESC LIMIT 1"));
    if (!Storage::execQuery(newest))
        return -1;
    if (newest.next()) {
        // date_created is read after the files are written: a floor when the name is odd.
        return qMax(momentOf(QFileInfo(newest.value(0).toString()).fileName()),
                    newest.value(1).toLongLong() * 1000);
    }
    // No row yet: a file older than the database belongs to an earlier one, whose rows
    // are gone but whose pictures are still the user's. Its time is in whole seconds: a
    // file of the second it was made in is left alone too.
    QSqlQuery created;
    created.prepare(QStringLiteral("SELECT min(date_created) FROM projects"));
    if (!Storage::execQuery(created) || !created.next() || created.value(0).isNull())
        return -1;
    return (created.value(0).toLongLong() + 1) * 1000;
}

// The names among candidates that a row points at, by file name: a row written under
// another path to the same folder still keeps its file. One pass over the table, and only
// after a crash are there candidates to look up.
QSet<QString> referenced(const QStringList &names)
{
    QSet<QString> found;
    constexpr int chunk = 100; // well below SQLite's limit of bound values
    for (qsizetype from = 0; from < names.size(); from += chunk) {
        const QStringList part = names.mid(from, chunk);
        QStringList tests;
        for (qsizetype i = 0; i < part.size(); ++i)
            tests << QStringLiteral("filename LIKE :p%1 OR thumbnail_filename LIKE :p%1").arg(i);
        QSqlQuery query;
        query.prepare(
            QStringLiteral("SELECT filename, thumbnail_filename FROM screenshots WHERE ") +
            tests.join(QLatin1String(" OR ")));
        // Our names hold no LIKE wildcards; that LIKE ignores case only keeps more.
        for (qsizetype i = 0; i < part.size(); ++i)
            query.bindValue(QStringLiteral(":p%1").arg(i), QLatin1Char('%') + part[i]);
        if (!Storage::execQuery(query)) {
            // Not knowing means keeping.
            for (const QString &name : part)
                found.insert(name);
            continue;
        }
        while (query.next()) {
            found.insert(QFileInfo(query.value(0).toString()).fileName());
            found.insert(QFileInfo(query.value(1).toString()).fileName());
        }
    }
    return found;
}

// A file being written gets the final name with a dot and six letters or digits.
bool isTemporaryOf(const QString &name, const QString &finalName)
{
    if (name.size() != finalName.size() + 7 || !name.startsWith(finalName) ||
        name.at(finalName.size()) != QLatin1Char('.')) {
        return false;
    }
    for (qsizetype i = finalName.size() + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

struct Listing
{
    QStringList candidates; // names of finished files newer than the newest row
    QStringList unfinished; // names of temporary files of interrupted writes
};

Listing list(const QString &dir, const QString &suffix, qint64 after)
{
    Listing found;
    QDirIterator it(dir, {QLatin1Char('*') + suffix + QLatin1Char('*')}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        const qint64 ms = momentOf(name);
        if (ms < 0)
            continue;
        const QString ours = QString::number(ms) + suffix;
        if (name == ours) {
            if (ms > after)
                found.candidates << name;
        } else if (isTemporaryOf(name, ours)) {
            found.unfinished << name;
        }
    }
    return found;
}

} // namespace

QStringList removeOrphans(const QString &screenshotDir, const QString &thumbnailDir)
{
    const qint64 after = newestMoment();
    if (after < 0)
        return {};
    const QString dirs[] = {screenshotDir, thumbnailDir};
    const Listing listings[] = {list(screenshotDir, QStringLiteral("-screenshot.jpg"), after),
                                list(thumbnailDir, QStringLiteral("-t-screenshot.jpg"), after)};
    QStringList candidates;
    for (const Listing &listing : listings)
        candidates += listing.candidates;
    const QSet<QString> keep = candidates.isEmpty() ? QSet<QString>() : referenced(candidates);

    QStringList removed;
    for (int i = 0; i < 2; ++i) {
        for (const QString &name : listings[i].candidates + listings[i].unfinished) {
            if (keep.contains(name))
                continue;
            const QString path = dirs[i] + name;
            if (QFile::remove(path))
                removed << path;
            else
                qCWarning(lcStorage) << "Cannot remove the unrecorded file" << path;
        }
    }
    if (!removed.isEmpty()) {
        qCInfo(lcStorage) << "Removed" << removed.size() << "file(s) left without a row";
        qCDebug(lcStorage) << removed;
    }
    return removed;
}

} // namespace Capture
