#include "core/displaytext.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTranslator>

namespace DisplayText {

QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Noncharacters are for a program's own use: Qt's rich text takes U+FDD0 and U+FDD1
        // for the start and end of a frame, which would break the text into blocks.
        if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || c.isNonCharacter())
            continue;
        const QChar::Category category = c.category();
        const bool breaks = category == QChar::Other_Control || category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph;
        line += breaks ? QChar(QChar::Space) : c;
    }
    return line;
}

QString asRichText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString kept;
    kept.reserve(text.size());
    // Noncharacters are no text, and Qt's rich text takes two of them for frames.
    for (const QChar c : text) {
        if (!c.isNonCharacter())
            kept += c;
    }
    // Line breaks as plain text has them: CR LF is one, and a last one is kept.
    QString html = kept.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // Rich text on purpose, so no guess is made; pre-wrap keeps the spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(html);
}

QString cut(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(max);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, graphemes.position()));
}

QString timeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // "t" is the zone ("CET"), which a time of day on this desktop does not need.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    return format.replace(zone, QStringLiteral(" ")).trimmed();
}

QString date(const QDate &day)
{
    return QLocale().toString(day, QLocale::ShortFormat);
}

QString hoursMinutes(qint64 seconds)
{
    const qint64 whole = seconds < 0 ? -seconds : seconds;
    const qint64 minutes = (whole + 30) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString decimalHours(qint64 seconds, const QLocale &locale)
{
    // Whole hundredths first, so the text is rounded as the minutes are: half up.
    const qint64 whole = seconds < 0 ? -seconds : seconds;
    const qint64 hundredths = (whole * 100 + 1800) / 3600;
    return locale.toString(double(seconds < 0 ? -hundredths : hundredths) / 100.0, 'f', 2);
}

namespace {

// English has one plural rule: "(s)" goes for one and becomes "s" otherwise. Only text with
// a count (n >= 0) is touched; the rest falls through to the source text.
class EnglishPlurals : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(context)
        Q_UNUSED(disambiguation)
        if (n < 0 || !sourceText)
            return {};
        const QString source = QString::fromUtf8(sourceText);
        if (!source.contains(QLatin1String("(s)")))
            return {};
        QString text = source;
        return text.replace(QLatin1String("(s)"), n == 1 ? QString() : QStringLiteral("s"));
    }
};

} // namespace

void installEnglishPlurals()
{
    static EnglishPlurals *plurals = nullptr;
    if (plurals)
        return;
    plurals = new EnglishPlurals(QCoreApplication::instance());
    QCoreApplication::installTranslator(plurals);
}

QString duration(qint64 seconds)
{
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    const qint64 whole = seconds < 0 ? -seconds : seconds;
    const qint64 hours = whole / 3600, minutes = whole / 60 % 60, secs = whole % 60;
    const char *const context = "DisplayText";
    // A part that is zero is left out: "5 min", not "5 min 0 s".
    if (hours > 0 && minutes > 0)
        return sign + QCoreApplication::translate(context, "%1 h %2 min").arg(hours).arg(minutes);
    if (hours > 0)
        return sign + QCoreApplication::translate(context, "%1 h").arg(hours);
    if (minutes > 0 && secs > 0)
        return sign + QCoreApplication::translate(context, "%1 min %2 s").arg(minutes).arg(secs);
    if (minutes > 0)
        return sign + QCoreApplication::translate(context, "%1 min").arg(minutes);
    return sign + QCoreApplication::translate(context, "%1 s").arg(secs);
}

} // namespace DisplayText
