// The timesheet as a PDF: a summary page, then each project from a page of its own, with
// the screenshots of its tasks' time under their lines.

#include "core/displaytext.h"
#include "core/money.h"
#include "reports/timesheet.h"
#include "reports/timesheetexport.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

namespace TimesheetExport {

namespace {

// At most one screenshot for each ten minutes of an interval, so that a long day shows its
// course and not a wall of near copies.
constexpr qint64 StripSpacing = 600;
constexpr int StripColumns = 6;
constexpr int StripWidth = 100; // of each thumbnail, in the document's pixels

QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

QString rateText(const std::optional<double> &rate)
{
    return rate ? QString::number(*rate, 'f', 2) : QString();
}

class Writer
{
public:
    Writer(const Timesheet &sheet, const PdfOptions &options) : m_sheet(sheet), m_options(options)
    {
        const QDate first = sheet.range().from.toTimeZone(sheet.zone()).date();
        const QDate last = sheet.range().to.addSecs(-1).toTimeZone(sheet.zone()).date();
        m_period = QStringLiteral("%1 – %2").arg(m_locale.toString(first, QLocale::ShortFormat),
                                                 m_locale.toString(last, QLocale::ShortFormat));
    }

    QString body(QTextDocument &document)
    {
        const QList<TimesheetGroup> projects = m_sheet.groups(Timesheet::ByProjectTask);
        QString out = summary(projects);
        for (const TimesheetGroup &project : projects)
            out += projectPage(project, document);
        return out;
    }

private:
    QString hoursText(qint64 seconds) const
    {
        return QStringLiteral("%1 (%2 h)")
            .arg(DisplayText::hoursMinutes(seconds), DisplayText::decimalHours(seconds, m_locale));
    }

    QString timeOf(qint64 secs) const
    {
        return m_locale.toString(QDateTime::fromSecsSinceEpoch(secs, m_sheet.zone()).time(),
                                 DisplayText::timeFormat());
    }

    // A rate is stated for a group only where every line of it has that rate; otherwise the
    // client could not get from the hours to the amount.
    std::optional<double> commonRate(const QList<TimesheetLine> &lines) const
    {
        std::optional<double> rate;
        for (const TimesheetLine &line : lines) {
            const std::optional<double> &own = m_sheet.entries().at(line.entry).row.rate;
            if (!own || (rate && *rate != *own))
                return std::nullopt;
            rate = own;
        }
        return rate;
    }

    QString summary(const QList<TimesheetGroup> &projects) const
    {
        QString out = QStringLiteral("<h1>Timesheet</h1><p>%1</p>").arg(m_period);
        if (projects.isEmpty())
            return out + QStringLiteral("<p>No time booked.</p>");
        out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                              "width=\"100%\"><tr><th>Project</th><th>Hours</th>"
                              "<th>Billable</th><th>Billed</th><th>Amount</th></tr>");
        const auto line = [this](const QString &label, const TimesheetTotals &totals) {
            return QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td>"
                                  "<td align=\"right\">%3</td><td align=\"right\">%4</td>"
                                  "<td align=\"right\">%5</td></tr>")
                .arg(label, DisplayText::hoursMinutes(totals.seconds),
                     DisplayText::hoursMinutes(totals.billableSeconds),
                     DisplayText::hoursMinutes(totals.billedSeconds),
                     totals.hasAmount ? Money::text(totals.cents) : QString());
        };
        for (const TimesheetGroup &project : projects)
            out += line(html(project.label), project.totals);
        out += line(QStringLiteral("<b>Total</b>"), m_sheet.totals());
        out += QStringLiteral("</table><p>%1</p>").arg(html(m_sheet.rounding().text()));
        out += QStringLiteral("<p>Amounts are the billed time at the rate, rounded to the cent "
                              "line by line; each total is the sum of its lines.</p>");
        const bool corrected =
            std::any_of(m_sheet.entries().cbegin(), m_sheet.entries().cend(),
                        [](const TimesheetEntry &e) { return e.source == RowSource::Corrected; });
        if (corrected)
            out += QStringLiteral("<p>Lines marked \"(corrected)\" were changed by hand after "
                                  "they were recorded; the record keeps what they were.</p>");
        if (!m_options.publicKeyPem.isEmpty())
            out += QStringLiteral("<h2>Signature</h2><p>This report is part of a bundle signed "
                                  "with the key below (fingerprint %1). Compare the fingerprint "
                                  "with the one you were sent.</p><pre>%2</pre>")
                       .arg(html(m_options.fingerprint), html(m_options.publicKeyPem));
        return out;
    }

    QString projectPage(const TimesheetGroup &project, QTextDocument &document)
    {
        QString out =
            QStringLiteral("<h1 style=\"page-break-before: always\">Timesheet: %1</h1><p>%2</p>")
                .arg(html(project.label), m_period);
        out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                              "width=\"100%\"><tr><th>Date</th><th>Time</th><th>Task</th>"
                              "<th>Title</th><th>Hours</th><th>Billed</th><th>Rate</th>"
                              "<th>Amount</th></tr>");
        for (const TimesheetGroup &task : project.children) {
            for (const TimesheetLine &line : task.lines) {
                const TimesheetEntry &entry = m_sheet.entries().at(line.entry);
                QString title = entry.row.title.isEmpty() ? entry.row.type : entry.row.title;
                if (entry.row.running)
                    title += QStringLiteral(" (running)");
                if (entry.source == RowSource::Corrected)
                    title += QStringLiteral(" (corrected)");
                out += QStringLiteral("<tr><td>%1</td><td>%2–%3</td><td>%4</td><td>%5</td>"
                                      "<td align=\"right\">%6</td><td align=\"right\">%7</td>"
                                      "<td align=\"right\">%8</td><td align=\"right\">%9</td>"
                                      "</tr>")
                           .arg(entry.date.toString(Qt::ISODate), timeOf(entry.row.begin),
                                timeOf(entry.row.end), html(entry.row.task), html(title),
                                DisplayText::hoursMinutes(line.seconds),
                                entry.billable ? DisplayText::hoursMinutes(line.billedSeconds)
                                               : QStringLiteral("–"),
                                rateText(entry.row.rate),
                                entry.row.rate ? Money::text(line.cents) : QString());
            }
            out += QStringLiteral("<tr><td colspan=\"4\"><b>%1: total</b></td>"
                                  "<td align=\"right\"><b>%2</b></td>"
                                  "<td align=\"right\"><b>%3</b></td>"
                                  "<td align=\"right\"><b>%4</b></td>"
                                  "<td align=\"right\"><b>%5</b></td></tr>")
                       .arg(html(task.label), DisplayText::hoursMinutes(task.totals.seconds),
                            DisplayText::hoursMinutes(task.totals.billedSeconds),
                            rateText(commonRate(task.lines)),
                            task.totals.hasAmount ? Money::text(task.totals.cents) : QString());
            if (m_options.screenshots)
                out += strip(task, document);
        }
        out += QStringLiteral("</table><p><b>Total: %1, billed %2</b></p>")
                   .arg(hoursText(project.totals.seconds), hoursText(project.totals.billedSeconds));
        if (project.totals.hasAmount) {
            const std::optional<double> rate = commonRate(project.lines);
            out += rate ? QStringLiteral("<p><b>Rate: %1 per hour. Amount: %2</b></p>")
                              .arg(rateText(rate), Money::text(project.totals.cents))
                        : QStringLiteral("<p><b>Amount: %1</b></p>")
                              .arg(Money::text(project.totals.cents));
        }
        return out;
    }

    // The thumbnails of a task's lines, each with its time, in a row of the table under them.
    QString strip(const TimesheetGroup &task, QTextDocument &document)
    {
        QStringList cells;
        for (const TimesheetLine &line : task.lines) {
            const TimesheetEntry &entry = m_sheet.entries().at(line.entry);
            qint64 lastSlot = -1;
            for (const Storage::Screenshot &shot : entry.screenshots) {
                const qint64 slot = (shot.dateCreated - entry.row.begin) / StripSpacing;
                if (slot == lastSlot)
                    continue;
                // What is stored: the thumbnail, blurred when the image was, and kept when
                // the disk budget took the full image.
                const QImage thumbnail(shot.thumbnailFilename);
                if (thumbnail.isNull())
                    continue;
                lastSlot = slot;
                const QUrl name(QStringLiteral("shot:%1").arg(shot.sid));
                document.addResource(QTextDocument::ImageResource, name, thumbnail);
                cells << QStringLiteral("<td align=\"center\"><img src=\"%1\" width=\"%2\"><br>"
                                        "<small>%3</small></td>")
                             .arg(name.toString())
                             .arg(StripWidth)
                             .arg(timeOf(shot.dateCreated));
            }
        }
        if (cells.isEmpty())
            return QString();
        QString rows;
        for (int i = 0; i < cells.size(); i += StripColumns)
            rows += QStringLiteral("<tr>%1</tr>").arg(cells.mid(i, StripColumns).join(QString()));
        return QStringLiteral("<tr><td colspan=\"8\"><table cellspacing=\"2\" cellpadding=\"1\">"
                              "%1</table></td></tr>")
            .arg(rows);
    }

    const Timesheet &m_sheet;
    const PdfOptions &m_options;
    const QLocale m_locale;
    QString m_period;
};

} // namespace

bool writePdf(const Timesheet &sheet, const QString &path, QString *error,
              const PdfOptions &options)
{
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        *error = probe.errorString();
        return false;
    }
    probe.close();
    QTextDocument document;
    Writer writer(sheet, options);
    document.setHtml(writer.body(document));
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Timesheet"));
    pdf.setCreator(QStringLiteral("Brisko Tolvy"));
    document.print(&pdf);
    return true;
}

} // namespace TimesheetExport
