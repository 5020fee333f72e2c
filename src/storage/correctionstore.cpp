#include "storage/correctionstore.h"

#include "storage/sqlerror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace Storage::CorrectionStore {

namespace {

QJsonValue text(const QString &value)
{
    // A null title stays null, as the recorder leaves it.
    return value.isNull() ? QJsonValue() : QJsonValue(value);
}

QByteArray toJson(const QList<Interval> &rows)
{
    QJsonArray array;
    for (const Interval &row : rows)
        array.append(QJsonObject{{"aid", row.aid},
                                 {"tid", row.tid},
                                 {"begin", row.begin},
                                 {"end", row.end},
                                 {"length", row.length},
                                 {"title", text(row.title)},
                                 {"description", text(row.description)},
                                 {"type", row.type}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QString textOf(const QJsonValue &value)
{
    return value.isNull() ? QString() : value.toString();
}

QList<Interval> fromJson(const QByteArray &json)
{
    QList<Interval> rows;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject object = value.toObject();
        Interval row;
        row.aid = object.value(QLatin1String("aid")).toInt();
        row.tid = object.value(QLatin1String("tid")).toInt();
        row.begin = object.value(QLatin1String("begin")).toInteger();
        row.end = object.value(QLatin1String("end")).toInteger();
        row.length = object.value(QLatin1String("length")).toInteger();
        row.title = textOf(object.value(QLatin1String("title")));
        row.description = textOf(object.value(QLatin1String("description")));
        row.type = object.value(QLatin1String("type")).toString();
        rows << row;
    }
    return rows;
}

const QString columns =
    QStringLiteral("SELECT cid, at, action, label, rows_before, rows_after FROM corrections ");

QList<Correction> readAll(QSqlQuery &query)
{
    QList<Correction> result;
    while (query.next()) {
        Correction correction;
        correction.cid = query.value(0).toLongLong();
        correction.at = query.value(1).toLongLong();
        correction.action = query.value(2).toString();
        correction.text = query.value(3).toString();
        correction.before = fromJson(query.value(4).toByteArray());
        correction.after = fromJson(query.value(5).toByteArray());
        result << correction;
    }
    return result;
}

bool touches(const QList<Interval> &rows, int aid)
{
    return std::any_of(rows.begin(), rows.end(),
                       [aid](const Interval &row) { return row.aid == aid; });
}

} // namespace

bool record(Correction &correction, QString *error)
{
    std::optional<qint64> first, last;
    for (const QList<Interval> *rows : {&correction.before, &correction.after}) {
        for (const Interval &row : *rows) {
            first = std::min(first.value_or(row.begin), row.begin);
            last = std::max(last.value_or(row.end), row.end);
        }
    }
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO corrections (at, action, label, rows_before, "
                                 "rows_after, span_begin, span_end) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(correction.at);
    query.addBindValue(correction.action);
    query.addBindValue(correction.text);
    query.addBindValue(QString::fromUtf8(toJson(correction.before)));
    query.addBindValue(QString::fromUtf8(toJson(correction.after)));
    query.addBindValue(first ? QVariant(*first) : QVariant());
    query.addBindValue(last ? QVariant(*last) : QVariant());
    if (!execQuery(query, error))
        return false;
    correction.cid = query.lastInsertId().toLongLong();
    return true;
}

std::optional<QList<Correction>> history(int aid, QString *error)
{
    // The row's corrections are few and its span is not known before reading them: the
    // JSON is matched as text first, and the rows checked after.
    QSqlQuery query;
    query.prepare(columns +
                  QStringLiteral("WHERE rows_before LIKE ? OR rows_after LIKE ? ORDER BY cid"));
    const QString pattern = QStringLiteral("%\"aid\":%1,%").arg(aid);
    query.addBindValue(pattern);
    query.addBindValue(pattern);
    if (!execQuery(query, error))
        return std::nullopt;
    QList<Correction> result = readAll(query);
    result.erase(std::remove_if(result.begin(), result.end(),
                                [aid](const Correction &c) {
                                    return !touches(c.before, aid) && !touches(c.after, aid);
                                }),
                 result.end());
    return result;
}

std::optional<QHash<int, Origin>> origins(qint64 from, qint64 to, QString *error, QSqlDatabase db)
{
    QHash<int, Origin> result;
    if (!db.tables().contains(QStringLiteral("corrections")))
        return result;
    QSqlQuery query(db);
    query.prepare(columns + QStringLiteral("WHERE span_begin < ? AND span_end > ? ORDER BY cid"));
    query.addBindValue(to);
    query.addBindValue(from);
    if (!execQuery(query, error))
        return std::nullopt;
    for (const Correction &correction : readAll(query)) {
        for (const Interval &row : correction.before) {
            if (!result.contains(row.aid))
                result.insert(row.aid, Origin{false, row});
        }
        for (const Interval &row : correction.after) {
            if (result.contains(row.aid))
                continue;
            // A row added by hand is first written by its correction; a split's other half
            // never was.
            const bool added = correction.action == QLatin1String("add");
            result.insert(row.aid, Origin{!added, row});
        }
    }
    return result;
}

} // namespace Storage::CorrectionStore
