#pragma once

#include "core/itemroles.h"

#include "reports/timesheet.h"
#include "reports/timesheetexport.h"

#include <QWidget>

#include <memory>

class Clock;
class IntervalActions;
class RecordCorrections;
class QChartView;
class QComboBox;
class QDateEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Gallery {
class ScreenshotList;
}

// The "Timesheet" tab: a range of the record added up by project and task or by day and
// project, a bar chart of the hours per day, and the screenshots of the selected row.
class TimesheetTab : public QWidget
{
    Q_OBJECT

public:
    // The roles of the rows' column 0, as in every view.
    static constexpr int BeginRole = ::BeginRole;
    static constexpr int EndRole = ::EndRole;
    static constexpr int AidRole = ::AidRole;

    // clock (borrowed) says what today is.
    explicit TimesheetTab(Clock &clock, QWidget *parent = nullptr);
    ~TimesheetTab() override;

    // Offers the corrections of the record in the rows' context menu.
    void setCorrections(RecordCorrections *corrections);

    void setRange(ReportRange::Kind kind);
    void setCustomRange(QDate first, QDate last);
    void setGrouping(Timesheet::Grouping grouping);
    // One project's time only; 0 for all.
    void setProject(int pid);
    // Where the interval of use still running comes from: the recorder, asked at each read.
    void setRunning(RunningSource running);
    const Timesheet &sheet() const { return m_sheet; }

    // Asks for a file and writes what the tab shows into it.
    void exportAs(TimesheetExport::Format format);
    // Asks what goes in and where, and writes what the tab shows as a signed bundle.
    void exportBundle();
    // Locks the range shown against corrections, once the user confirms it.
    void markInvoiced();
    // Unlocks the invoiced periods of the range shown, once the user confirms it.
    void unlockInvoiced();
    // A period as the tab names it: its days, or its times where it does not begin and
    // end at midnight.
    static QString periodText(qint64 begin, qint64 end);

public Q_SLOTS:
    // Reads the range again, keeping the selection's place where it can.
    void refresh();

Q_SIGNALS:
    void message(const QString &text);
    // The sheet was read again: its invoiced periods may have changed.
    void sheetChanged();

private:
    ReportRange currentRange() const;
    // Asks where an export goes, starting from the folder of the last one; empty: cancelled.
    QString exportPath(const QString &title, const QString &suffix, const QString &filter);
    void fillProjects();
    void fillTree();
    void fillChart();
    void showSelection();
    void rowMenu(const QPoint &point);
    QTreeWidgetItem *addRow(QTreeWidgetItem *parent, const QString &label,
                            const TimesheetTotals &totals, const QStringList &columns);
    // The screenshots, the source and the lock of an interval's row.
    void describeEntry(QTreeWidgetItem *row, const TimesheetEntry &entry) const;

    Clock &m_clock;
    Timesheet m_sheet;
    QComboBox *m_range = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_grouping = nullptr;
    QComboBox *m_project = nullptr;
    RunningSource m_running;
    QTreeWidget *m_tree = nullptr;
    QChartView *m_chart = nullptr;
    QListWidget *m_strip = nullptr;
    std::unique_ptr<Gallery::ScreenshotList> m_screenshots;
    IntervalActions *m_actions = nullptr;
    RecordCorrections *m_corrections = nullptr;
};
