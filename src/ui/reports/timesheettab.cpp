#include "ui/reports/timesheettab.h"

#include "activity/recordcorrections.h"
#include "core/clock.h"
#include "core/displaytext.h"
#include "reports/evidencebundle.h"
#include "reports/signingkey.h"
#include "storage/datadirs.h"
#include "storage/preferences.h"
#include "ui/activity/intervalactions.h"
#include "ui/common/dialogs.h"
#include "ui/gallery/screenshotlist.h"
#include "ui/reports/exportoptionsdialog.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

QString duration(qint64 seconds)
{
    return DisplayText::hoursMinutes(seconds);
}

// The columns after the per-type ones, in order.
enum TailColumn
{
    TotalColumn,
    BillableColumn,
    BilledColumn,
    AmountColumn,
    ScreenshotsColumn,
    SourceColumn,
    TailColumns
};

QString sourceWord(RowSource source)
{
    switch (source) {
    case RowSource::Captured:
        return TimesheetTab::tr("Captured");
    case RowSource::Answered:
        return TimesheetTab::tr("Answered");
    case RowSource::Manual:
        return TimesheetTab::tr("Manual");
    case RowSource::Corrected:
        return TimesheetTab::tr("Corrected");
    }
    return QString();
}

// A row's name that outlives a refresh: an interval by its row, a group by its labels.
QString rowKey(const QTreeWidgetItem *item)
{
    if (const int aid = item->data(0, TimesheetTab::AidRole).toInt())
        return QStringLiteral("interval %1").arg(aid);
    QString key = item->text(0);
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        key = up->text(0) + QLatin1Char('\n') + key;
    return key;
}

} // namespace

TimesheetTab::TimesheetTab(Clock &clock, QWidget *parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("timesheetTab"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("timesheetRange"));
    m_range->addItem(tr("Today"), int(ReportRange::Today));
    m_range->addItem(tr("This week"), int(ReportRange::ThisWeek));
    m_range->addItem(tr("This month"), int(ReportRange::ThisMonth));
    m_range->addItem(tr("Last month"), int(ReportRange::LastMonth));
    m_range->addItem(tr("From–To"), int(ReportRange::Custom));
    m_range->setCurrentIndex(1);
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("timesheetFrom"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("timesheetTo"));
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    m_project = new QComboBox(this);
    m_project->setObjectName(QStringLiteral("timesheetProject"));
    m_project->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_project->addItem(tr("All projects"), 0);
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("timesheetGrouping"));
    m_grouping->addItem(tr("Project ▸ Task"), int(Timesheet::ByProjectTask));
    m_grouping->addItem(tr("Day ▸ Project"), int(Timesheet::ByDayProject));
    // Two rows, so that the window can still be made as small as before.
    auto *groupBar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Range:"), this));
    bar->addWidget(m_range);
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(QStringLiteral("–"), this));
    bar->addWidget(m_to);
    bar->addStretch(1);
    groupBar->addWidget(new QLabel(tr("Group by:"), this));
    groupBar->addWidget(m_grouping);
    groupBar->addWidget(new QLabel(tr("Project:"), this));
    groupBar->addWidget(m_project);
    groupBar->addStretch(1);
    layout->addLayout(bar);
    layout->addLayout(groupBar);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setObjectName(QStringLiteral("timesheetTree"));
    m_tree->setAlternatingRowColors(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chart = new QChartView(splitter);
    m_chart->setObjectName(QStringLiteral("timesheetChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_strip = new QListWidget(splitter);
    m_strip->setObjectName(QStringLiteral("timesheetStrip"));
    m_strip->setViewMode(QListView::IconMode);
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setIconSize(QSize(120, 90));
    m_strip->setMaximumHeight(130);
    m_strip->setMinimumHeight(40);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 0);
    // The chart needs some height before its axes can be read.
    splitter->setSizes({260, 240, 110});
    layout->addWidget(splitter, 1);
    m_screenshots = std::make_unique<Gallery::ScreenshotList>(m_strip);

    connect(m_range, &QComboBox::currentIndexChanged, this, [this] {
        const bool custom = m_range->currentData().toInt() == ReportRange::Custom;
        m_from->setEnabled(custom);
        m_to->setEnabled(custom);
        refresh();
    });
    for (QDateEdit *edit : {m_from, m_to}) {
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (m_from->isEnabled())
                refresh();
        });
    }
    connect(m_grouping, &QComboBox::currentIndexChanged, this, &TimesheetTab::fillTree);
    connect(m_project, &QComboBox::activated, this, &TimesheetTab::refresh);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TimesheetTab::showSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TimesheetTab::rowMenu);
}

void TimesheetTab::setCorrections(RecordCorrections *corrections)
{
    delete m_actions;
    m_actions = new IntervalActions(corrections, this);
    m_corrections = corrections;
}

void TimesheetTab::rowMenu(const QPoint &point)
{
    if (!m_actions)
        return;
    QTreeWidgetItem *item = m_tree->itemAt(point);
    // A right-click in the selection keeps it: the menu is for all of it.
    if (item && !item->isSelected())
        m_tree->setCurrentItem(item);
    const int aid = item ? item->data(0, AidRole).toInt() : 0;
    const int tid = item ? item->data(0, TidRole).toInt() : 0;
    QList<int> selected;
    for (const QTreeWidgetItem *chosen : m_tree->selectedItems()) {
        if (const int other = chosen->data(0, AidRole).toInt(); other > 0)
            selected << other;
    }
    std::unique_ptr<QMenu> menu = m_actions->menu(aid, tid, selected);
    // One row's, as its edits are: not offered for several at once.
    if (aid > 0 && !(selected.size() > 1 && selected.contains(aid))) {
        // What was done to the row, beside what can be done to it.
        QAction *history = new QAction(tr("&History..."), menu.get());
        connect(history, &QAction::triggered, m_actions,
                [this, aid] { m_actions->showHistory(aid); });
        const QList<QAction *> entries = menu->actions();
        const auto separator =
            std::find_if(entries.begin(), entries.end(),
                         [](const QAction *entry) { return entry->isSeparator(); });
        menu->insertAction(separator != entries.end() ? *separator : nullptr, history);
    }
    Dialogs::popup(*menu, m_tree->viewport()->mapToGlobal(point));
}

TimesheetTab::~TimesheetTab() = default;

void TimesheetTab::setRange(ReportRange::Kind kind)
{
    m_range->setCurrentIndex(m_range->findData(int(kind)));
}

void TimesheetTab::setCustomRange(QDate first, QDate last)
{
    const QSignalBlocker fromBlocker(m_from), toBlocker(m_to);
    m_from->setDate(first);
    m_to->setDate(last);
    if (m_range->currentData().toInt() == ReportRange::Custom) {
        refresh();
        return;
    }
    setRange(ReportRange::Custom);
}

void TimesheetTab::setGrouping(Timesheet::Grouping grouping)
{
    m_grouping->setCurrentIndex(m_grouping->findData(int(grouping)));
}

ReportRange TimesheetTab::currentRange() const
{
    const auto kind = ReportRange::Kind(m_range->currentData().toInt());
    if (kind == ReportRange::Custom)
        return ReportRange::days(m_from->date(), std::max(m_from->date(), m_to->date()));
    return ReportRange::of(kind, QDateTime::fromMSecsSinceEpoch(m_clock.wallMSecs()), locale());
}

void TimesheetTab::setRunning(RunningSource running)
{
    m_running = std::move(running);
}

void TimesheetTab::setProject(int pid)
{
    const int index = m_project->findData(pid);
    if (index >= 0 && index != m_project->currentIndex()) {
        m_project->setCurrentIndex(index);
        refresh();
    }
}

void TimesheetTab::fillProjects()
{
    // Names change and projects come and go: the choice is kept by the project's id.
    const int chosen = m_project->currentData().toInt();
    const QSignalBlocker blocker(m_project);
    while (m_project->count() > 1)
        m_project->removeItem(1);
    for (const auto &[pid, name] : Timesheet::projects())
        m_project->addItem(DisplayText::oneLine(name), pid);
    const int index = m_project->findData(chosen);
    m_project->setCurrentIndex(index >= 0 ? index : 0);
}

void TimesheetTab::refresh()
{
    fillProjects();
    QString error;
    TimesheetFilter filter;
    filter.pid = m_project->currentData().toInt();
    if (m_running) {
        filter.runningGiven = true;
        filter.running = m_running();
    }
    m_sheet = Timesheet::load(currentRange(), filter, &error);
    if (!m_from->isEnabled()) {
        // The days shown, and where From–To starts when chosen.
        const QSignalBlocker fromBlocker(m_from), toBlocker(m_to);
        m_from->setDate(m_sheet.range().from.date());
        m_to->setDate(m_sheet.range().to.addSecs(-1).date());
    }
    if (!error.isEmpty())
        Q_EMIT message(tr("The timesheet cannot be read: %1").arg(error));
    fillTree();
    fillChart();
    Q_EMIT sheetChanged();
}

QTreeWidgetItem *TimesheetTab::addRow(QTreeWidgetItem *parent, const QString &label,
                                      const TimesheetTotals &totals, const QStringList &columns)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, label);
    int column = 1;
    for (const QString &name : columns) {
        const qint64 seconds = totals.byColumn.value(name);
        item->setText(column++, seconds > 0 ? duration(seconds) : QString());
    }
    item->setText(column++, duration(totals.seconds));
    // The hours a rate is applied to, as a client checks an amount.
    item->setText(column++, QStringLiteral("%1 (%2 h)")
                                .arg(duration(totals.billableSeconds),
                                     DisplayText::decimalHours(totals.billableSeconds, locale())));
    // After the rounding rule: what the amount is worked out from.
    item->setText(column++, duration(totals.billedSeconds));
    item->setText(column, totals.hasAmount ? locale().toString(double(totals.cents) / 100.0, 'f', 2)
                                           : QString());
    for (int i = 1; i <= column + 1; ++i)
        item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void TimesheetTab::describeEntry(QTreeWidgetItem *row, const TimesheetEntry &entry) const
{
    const int tail = m_tree->columnCount() - TailColumns;
    row->setText(tail + ScreenshotsColumn, QString::number(entry.screenshots.size()));
    row->setText(tail + SourceColumn, sourceWord(entry.source));
    if (!entry.locked)
        return;
    QStringList periods;
    for (const Storage::InvoicedRange &period : m_sheet.invoiced()) {
        if (period.begin < std::max(entry.row.end, entry.row.begin + 1) &&
            period.end > entry.row.begin)
            periods << periodText(period.begin, period.end);
    }
    row->setIcon(tail + SourceColumn, QIcon::fromTheme(QStringLiteral("object-locked"),
                                                       QIcon(QStringLiteral(":/icons/lock.svg"))));
    row->setToolTip(tail + SourceColumn,
                    tr("Invoiced (%1): locked against corrections until the period is unlocked")
                        .arg(periods.join(QStringLiteral(", "))));
}

QString TimesheetTab::periodText(qint64 begin, qint64 end)
{
    const QDateTime from = QDateTime::fromSecsSinceEpoch(begin);
    const QDateTime to = QDateTime::fromSecsSinceEpoch(end);
    const QLocale here;
    if (from.time() == QTime(0, 0) && to.time() == QTime(0, 0)) {
        const QDate last = to.addSecs(-1).date();
        return last == from.date()
                   ? DisplayText::date(last)
                   : tr("%1 to %2").arg(DisplayText::date(from.date()), DisplayText::date(last));
    }
    const auto at = [&](const QDateTime &time) {
        return DisplayText::date(time.date()) + QLatin1Char(' ') +
               here.toString(time.time(), DisplayText::timeFormat());
    };
    return tr("%1 to %2").arg(at(from), at(to));
}

void TimesheetTab::markInvoiced()
{
    if (!m_corrections)
        return;
    const qint64 begin = m_sheet.range().from.toSecsSinceEpoch();
    const qint64 end = m_sheet.range().to.toSecsSinceEpoch();
    const QString period = periodText(begin, end);
    const QString title = tr("Mark as Invoiced");
    const QString yes = tr("Mark as Invoiced");
    if (Dialogs::ask(this, QMessageBox::Question, title,
                     tr("Mark %1 as invoiced? Its intervals, of every project, can then no "
                        "longer be corrected, until the period is unlocked.")
                         .arg(period),
                     {yes, tr("Cancel")}, tr("Cancel")) != yes)
        return;
    QString error;
    if (!m_corrections->markInvoiced(begin, end, &error)) {
        Dialogs::tell(this, QMessageBox::Warning, title, error);
        return;
    }
    Q_EMIT message(tr("%1 is marked as invoiced.").arg(period));
}

void TimesheetTab::unlockInvoiced()
{
    const QList<Storage::InvoicedRange> periods = m_sheet.invoiced();
    if (!m_corrections || periods.isEmpty())
        return;
    QStringList names;
    for (const Storage::InvoicedRange &period : periods)
        names << periodText(period.begin, period.end);
    const QString title = tr("Unlock Invoiced Period");
    const QString yes = tr("Unlock");
    if (Dialogs::ask(this, QMessageBox::Warning, title,
                     tr("Unlock %1? Corrections will be possible again, and the record may no "
                        "longer match the invoice.")
                         .arg(names.join(QStringLiteral(", "))),
                     {yes, tr("Cancel")}, tr("Cancel")) != yes)
        return;
    for (const Storage::InvoicedRange &period : periods) {
        QString error;
        if (!m_corrections->unlock(period, &error)) {
            Dialogs::tell(this, QMessageBox::Warning, title, error);
            return;
        }
    }
    Q_EMIT message(tr("%1 can be corrected again.").arg(names.join(QStringLiteral(", "))));
}

void TimesheetTab::fillTree()
{
    const QStringList columns = m_sheet.columns();
    QStringList headers{tr("Project / Task")};
    if (m_grouping->currentData().toInt() == Timesheet::ByDayProject)
        headers[0] = tr("Day / Project");
    headers << columns << tr("Total") << tr("Billable") << tr("Billed") << tr("Amount")
            << tr("Screenshots") << tr("Source");
    // A correction refreshes the tree: the user goes on where they were, with the same
    // groups open, the same row chosen and the same part of the list in view.
    QHash<QString, bool> expanded;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->childCount() > 0)
            expanded.insert(rowKey(*it), (*it)->isExpanded());
    }
    const QString current = m_tree->currentItem() ? rowKey(m_tree->currentItem()) : QString();
    QSet<QString> selected;
    for (const QTreeWidgetItem *item : m_tree->selectedItems())
        selected.insert(rowKey(item));
    const int scrolled = m_tree->verticalScrollBar()->value();
    m_tree->clear();
    m_tree->setColumnCount(int(headers.size()));
    m_tree->setHeaderLabels(headers);
    const auto grouping = Timesheet::Grouping(m_grouping->currentData().toInt());
    const QLocale here = locale();
    const QList<TimesheetGroup> groups = m_sheet.groups(grouping);
    for (const TimesheetGroup &group : groups) {
        QTreeWidgetItem *outer = addRow(nullptr, group.label, group.totals, columns);
        for (const TimesheetGroup &child : group.children) {
            QTreeWidgetItem *inner = addRow(outer, child.label, child.totals, columns);
            qint64 first = std::numeric_limits<qint64>::max(), last = 0;
            for (const TimesheetLine &line : child.lines) {
                const TimesheetEntry &entry = m_sheet.entries().at(line.entry);
                first = std::min(first, entry.row.begin);
                last = std::max(last, entry.row.end);
                TimesheetTotals own;
                own.add(entry, line.seconds, line.billedSeconds, line.cents);
                const QDateTime begin =
                    QDateTime::fromSecsSinceEpoch(entry.row.begin, m_sheet.zone());
                const QDateTime end = QDateTime::fromSecsSinceEpoch(entry.row.end, m_sheet.zone());
                QString label = QStringLiteral("%1 %2–%3")
                                    .arg(here.toString(begin.date(), QLocale::ShortFormat),
                                         here.toString(begin.time(), DisplayText::timeFormat()),
                                         here.toString(end.time(), DisplayText::timeFormat()));
                if (grouping == Timesheet::ByDayProject)
                    label += QStringLiteral("  ") + entry.row.task;
                if (!entry.row.title.isEmpty() && entry.row.title != entry.row.type)
                    label += QStringLiteral("  ") + entry.row.title;
                if (entry.row.running)
                    label += QStringLiteral("  ") + tr("(running)");
                QTreeWidgetItem *row = addRow(inner, label, own, columns);
                describeEntry(row, entry);
                if (entry.row.running) {
                    QFont italic = row->font(0);
                    italic.setItalic(true);
                    for (int i = 0; i < m_tree->columnCount(); ++i)
                        row->setFont(i, italic);
                    row->setToolTip(0, tr("Still running: counted up to now, booked when it "
                                          "ends"));
                }
                row->setData(0, BeginRole, entry.row.begin);
                row->setData(0, EndRole, entry.row.end);
                row->setData(0, AidRole, entry.row.aid);
                row->setData(0, TidRole, entry.row.tid);
                if (!entry.row.running)
                    row->setToolTip(0, DisplayText::asRichText(entry.row.description));
            }
            if (grouping == Timesheet::ByProjectTask)
                inner->setData(0, TidRole, child.id);
            inner->setData(0, BeginRole, first);
            inner->setData(0, EndRole, last);
        }
        outer->setExpanded(true);
    }
    auto *total = addRow(nullptr, tr("Total"), m_sheet.totals(), columns);
    QFont bold = total->font(0);
    bold.setBold(true);
    for (int i = 0; i < m_tree->columnCount(); ++i)
        total->setFont(i, bold);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    QTreeWidgetItem *chosen = nullptr;
    QList<QTreeWidgetItem *> reselected;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString key = rowKey(*it);
        if (auto open = expanded.constFind(key); open != expanded.cend())
            (*it)->setExpanded(open.value());
        if (!chosen && !current.isEmpty() && key == current)
            chosen = *it;
        if (selected.contains(key))
            reselected << *it;
    }
    if (chosen)
        m_tree->setCurrentItem(chosen, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem *item : std::as_const(reselected))
        item->setSelected(true);
    m_tree->doItemsLayout(); // the scroll bar's range, before its value is set
    m_tree->verticalScrollBar()->setValue(scrolled);
}

void TimesheetTab::fillChart()
{
    const QMap<QDate, QMap<QString, qint64>> days = m_sheet.secondsPerDay();
    QStringList projects;
    for (const auto &perProject : days) {
        for (auto it = perProject.begin(); it != perProject.end(); ++it) {
            if (!projects.contains(it.key()))
                projects << it.key();
        }
    }
    std::sort(projects.begin(), projects.end());
    auto *series = new QStackedBarSeries;
    double highest = 0;
    QMap<QDate, double> dayHours;
    for (const QString &project : std::as_const(projects)) {
        // The legend takes its labels for rich text; a project's name is shown as typed.
        auto *set = new QBarSet(project.toHtmlEscaped());
        for (auto day = days.begin(); day != days.end(); ++day) {
            const double hours = double(day.value().value(project)) / 3600.0;
            *set << hours;
            dayHours[day.key()] += hours;
        }
        series->append(set);
    }
    for (double hours : std::as_const(dayHours))
        highest = std::max(highest, hours);
    QStringList categories;
    const bool long_ = days.size() > 10;
    for (auto day = days.begin(); day != days.end(); ++day)
        categories << (long_ ? QString::number(day.key().day())
                             : locale().toString(day.key(), QStringLiteral("ddd d")));
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(tr("Hours per day"));
    chart->legend()->setAlignment(Qt::AlignRight);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    // Ticks on whole hours, so that no two labels read the same.
    const int step = highest > 24 ? 4 : highest > 12 ? 2 : 1;
    const int top = std::max(1, int(std::ceil(highest / step))) * step;
    axisY->setRange(0, top);
    axisY->setTickCount(top / step + 1);
    axisY->setLabelFormat(QStringLiteral("%.0f h"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    QChart *old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

void TimesheetTab::showSelection()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->data(0, BeginRole).isValid()) {
        m_screenshots->loadRange(0, 0);
        return;
    }
    // The bounds are exclusive: a screenshot at the first or the last second belongs to it.
    m_screenshots->loadRange(item->data(0, BeginRole).toLongLong() - 1,
                             item->data(0, EndRole).toLongLong() + 1);
}

QString TimesheetTab::exportPath(const QString &title, const QString &suffix, const QString &filter)
{
    const QDate first = m_sheet.range().from.date();
    const QDate last = m_sheet.range().to.addSecs(-1).date();
    // The folder of the last export, while it is there; else the documents folder.
    QString folder = Prefs::store().value(QLatin1String(Prefs::ExportFolder)).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A new account may have no documents folder yet; the chooser would then start in
    // whatever folder the program was started from.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString start =
        folder + QStringLiteral("/timesheet-%1-%2.%3")
                     .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate), suffix);
    const QString path = Dialogs::saveFileName(this, title, start, filter);
    if (!path.isEmpty())
        Prefs::store().setValue(QLatin1String(Prefs::ExportFolder), QFileInfo(path).absolutePath());
    return path;
}

void TimesheetTab::exportAs(TimesheetExport::Format format)
{
    static const char *const suffixes[] = {"csv", "json", "pdf"};
    static const char *const filters[] = {"CSV (*.csv)", "JSON (*.json)", "PDF (*.pdf)"};
    TimesheetExport::PdfOptions pdf;
    if (format == TimesheetExport::Pdf) {
        ExportOptionsDialog options(QString(), this);
        if (Dialogs::exec(options) != QDialog::Accepted)
            return;
        pdf.screenshots = options.pdfScreenshots();
    }
    const QString path = exportPath(tr("Export Timesheet"), QLatin1String(suffixes[format]),
                                    QLatin1String(filters[format]));
    if (path.isEmpty())
        return;
    QString error;
    if (!TimesheetExport::write(m_sheet, format, path, &error, pdf)) {
        Dialogs::tell(this, QMessageBox::Warning, tr("Export Timesheet"),
                      tr("The timesheet could not be saved."), error);
        return;
    }
    Q_EMIT message(tr("Timesheet saved as %1").arg(path));
}

void TimesheetTab::exportBundle()
{
    QString error;
    // Made on first use, in the data folder beside the database.
    const std::optional<SigningKey> key = SigningKey::loadOrCreate(Storage::dataDirPath(), &error);
    if (!key) {
        Dialogs::tell(this, QMessageBox::Warning, tr("Export Bundle"),
                      tr("The signing key could not be read or made."), error);
        return;
    }
    ExportOptionsDialog options(key->fingerprint(), this);
    if (Dialogs::exec(options) != QDialog::Accepted)
        return;
    const QString path =
        exportPath(tr("Export Bundle"), QStringLiteral("zip"), tr("Zip files (*.zip)"));
    if (path.isEmpty())
        return;
    EvidenceBundle::Options bundle;
    bundle.pdfScreenshots = options.pdfScreenshots();
    bundle.fullImages = options.fullImages();
    bundle.exported = QDateTime::fromMSecsSinceEpoch(m_clock.wallMSecs());
    if (m_project->currentData().toInt() != 0)
        bundle.project = m_project->currentText();
    if (!EvidenceBundle::write(m_sheet, *key, path, bundle, &error)) {
        Dialogs::tell(this, QMessageBox::Warning, tr("Export Bundle"),
                      tr("The bundle could not be saved."), error);
        return;
    }
    Q_EMIT message(tr("Bundle saved as %1, signed with the key %2").arg(path, key->fingerprint()));
}
