#pragma once

#include "ui/gallery/galleryitem.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>

class Clock;
class QAction;
class QCalendarWidget;
class QDate;
class QGraphicsView;
class QLabel;
class QListWidget;
class QPoint;
class QTabWidget;

namespace Storage {
class DiskBudget;
}

namespace Gallery {

class ScreenshotList;
class ScreenshotViewer;

// The window's widgets the gallery drives, borrowed.
struct GalleryWidgets
{
    QListWidget *strip = nullptr;        // the screenshots, newest first
    QGraphicsView *view = nullptr;       // the selected one, full size
    QCalendarWidget *calendar = nullptr; // days with screenshots in bold; a click shows one
    QTabWidget *tabs = nullptr;          // the strip's tab first; a task tab has a strip of its own
    QLabel *zoomLabel = nullptr;
    QAction *pages = nullptr; // "place / total"
    QAction *nextPage = nullptr;
    QAction *prevPage = nullptr;
};

// The strip of screenshots, its pages, days and ranges, the viewer of the selected one,
// and what the user does to the selection.
class GalleryController : public QObject
{
    Q_OBJECT

public:
    // budget, when given, learns of the bytes a deletion frees. clock says when "now" is for
    // a range back from it. screenshotDir is the folder "Open Folder" opens.
    GalleryController(const GalleryWidgets &widgets, Storage::DiskBudget *budget, Clock &clock,
                      const QString &screenshotDir, QObject *parent = nullptr);
    ~GalleryController() override;

    // What the strip shows. The whole collection comes in pages; a day or a range is one
    // list of its own, and leaves the page the collection was on.
    void showAll(); // its first page
    void reload();  // the page it was on
    void nextPage();
    void prevPage();
    void showDay(const QDate &day);
    void showToday();
    // The span up to now, under label in the strip's tab.
    void showRange(qint64 spanSecs, const QString &label);

    // A capture was stored: it goes on top of whatever the strip shows, and its day is
    // marked in the calendar.
    void screenshotAdded(qint64 sid);

    // The viewer. Next and Prev step through the strip of the tab in front; the zoom goes to
    // the strip's tab first.
    void nextScreenshot();
    void prevScreenshot();
    void zoomIn();
    void zoomOut();
    void fit();

    // The selection. Copy, Save and Delete, whose shortcuts work anywhere in the window,
    // act only while the strip is in front: a task tab hides its selection.
    void openSelected();
    void copySelected();
    void saveSelected();
    void deleteSelected();
    void uploadSelected();
    void openFolder();

Q_SIGNALS:
    void message(const QString &text);
    // The selected screenshot, or an empty one when none is selected.
    void uploadRequested(const Gallery::Screenshot &shot);

private:
    void load(int page, qint64 begin, qint64 end);
    // The position label and "Next Page" follow what the strip shows.
    void updatePaging();
    // The strip's tab names the filter shown; empty for the whole collection.
    void showStripFilter(const QString &filter);
    // Days with screenshots show in bold in the calendar's month.
    void markCalendarDays(int year, int month);
    void selectionChanged();
    void tabChanged(int index);
    void itemMenu(const QPoint &point);
    bool stripInFront() const;
    void open(const QUrl &url);

    GalleryWidgets m_widgets;
    std::unique_ptr<ScreenshotList> m_list;
    std::unique_ptr<ScreenshotViewer> m_viewer;
    Storage::DiskBudget *m_budget;
    Clock &m_clock;
    QString m_screenshotDir;
    int m_page = 0;
};

} // namespace Gallery
