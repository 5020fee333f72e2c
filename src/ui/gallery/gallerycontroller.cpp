#include "ui/gallery/gallerycontroller.h"

#include "core/clock.h"
#include "ui/common/dialogs.h"
#include "core/openurl.h"
#include "ui/gallery/itemactions.h"
#include "ui/gallery/screenshotlist.h"
#include "ui/gallery/viewer.h"
#include "ui/projects/tasktab.h"
#include "storage/diskbudget.h"
#include "storage/preferences.h"
#include "storage/screenshotstore.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QUrl>

namespace Gallery {

GalleryController::GalleryController(const GalleryWidgets &widgets, Storage::DiskBudget *budget,
                                     Clock &clock, const QString &screenshotDir, QObject *parent)
    : QObject(parent), m_widgets(widgets), m_list(std::make_unique<ScreenshotList>(widgets.strip)),
      m_viewer(std::make_unique<ScreenshotViewer>(widgets.view)), m_budget(budget), m_clock(clock),
      m_screenshotDir(screenshotDir)
{
    QListWidget *strip = m_widgets.strip;
    strip->setDragEnabled(true);
    // The strip's scroll bar changes with every capture. Fusion draws it with antialiased
    // lines, whose spans Qt's raster engine hands to the global thread pool batch by
    // batch and waits for: milliseconds of the GUI thread per capture on a wide window,
    // more on a busy machine. A flat bar is plain rectangles, filled on this thread.
    strip->horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { height: 12px; background: #f2f2f2; margin: 0; border: none; }"
        "QScrollBar::handle:horizontal { background: #c2c2c2; min-width: 32px; "
        "border-radius: 3px; margin: 2px 0; }"
        "QScrollBar::handle:horizontal:hover { background: #a6a6a6; }"
        "QScrollBar::handle:horizontal:pressed { background: #8c8c8c; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; "
        "border: none; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    strip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strip, &QWidget::customContextMenuRequested, this, &GalleryController::itemMenu);
    connect(strip, &QListWidget::itemSelectionChanged, this, &GalleryController::selectionChanged);
    connect(m_widgets.tabs, &QTabWidget::currentChanged, this, &GalleryController::tabChanged);

    QLabel *zoom = m_widgets.zoomLabel;
    auto showZoom = [zoom](double scale) { zoom->setText(tr("%1 %").arg(qRound(scale * 100))); };
    connect(m_viewer.get(), &ScreenshotViewer::scaleChanged, zoom, showZoom);

    QCalendarWidget *calendar = m_widgets.calendar;
    // Its days run to today, the day of the newest capture there can be.
    calendar->setMaximumDate(QDateTime::fromMSecsSinceEpoch(m_clock.wallMSecs()).date());
    connect(calendar, &QCalendarWidget::clicked, this, &GalleryController::showDay);
    connect(calendar, &QCalendarWidget::currentPageChanged, this,
            &GalleryController::markCalendarDays);

    m_widgets.prevPage->setEnabled(false);
    load(0, 0, 0);
    showZoom(m_viewer->scale());
    markCalendarDays(calendar->yearShown(), calendar->monthShown());
}

GalleryController::~GalleryController() = default;

void GalleryController::load(int page, qint64 begin, qint64 end)
{
    m_list->load(page, begin, end);
    if (begin <= 0 || end <= 0)
        showStripFilter(QString());
    updatePaging();
    // An empty day selects nothing, and the last day's picture would stay.
    if (!m_widgets.strip->currentItem())
        m_viewer->clear();
}

void GalleryController::updatePaging()
{
    // A range counts its own screenshots; a page is a part of the whole collection.
    const bool range = m_list->showsRange();
    const qint64 all = Storage::ScreenshotStore::count();
    m_widgets.pages->setText(positionText(range ? 0 : qint64(m_page) * PageSize,
                                          m_widgets.strip->currentRow(),
                                          range ? m_list->rangeTotal() : all));
    m_widgets.nextPage->setEnabled(qint64(m_page + 1) * PageSize < all);
}

void GalleryController::showStripFilter(const QString &filter)
{
    const QString all = tr("All Screenshots");
    m_widgets.tabs->setTabText(0, filter.isEmpty() ? all : tr("%1 \u2014 %2").arg(all, filter));
}

void GalleryController::markCalendarDays(int year, int month)
{
    const QDate first(year, month, 1);
    // The grid shows parts of the months before and after.
    const QList<QDate> days =
        daysWithScreenshots(first.addDays(-7), first.addMonths(1).addDays(13));
    QCalendarWidget *calendar = m_widgets.calendar;
    calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QDate &day : days)
        calendar->setDateTextFormat(day, bold);
}

void GalleryController::showAll()
{
    m_page = 0;
    load(0, 0, 0);
}

void GalleryController::reload()
{
    load(m_page, 0, 0);
}

void GalleryController::nextPage()
{
    m_widgets.tabs->setCurrentIndex(0);
    if (qint64(m_page + 1) * PageSize < Storage::ScreenshotStore::count()) {
        ++m_page;
        load(m_page, 0, 0);
        m_widgets.prevPage->setEnabled(true);
    }
}

void GalleryController::prevPage()
{
    m_widgets.tabs->setCurrentIndex(0);
    if (m_page == 0) {
        m_widgets.prevPage->setEnabled(false);
        return;
    }
    --m_page;
    load(m_page, 0, 0);
}

void GalleryController::showDay(const QDate &day)
{
    // To the next midnight, which a change of daylight saving puts 23 or 25 hours on.
    load(0, day.startOfDay().toSecsSinceEpoch(), day.addDays(1).startOfDay().toSecsSinceEpoch());
    showStripFilter(QLocale().toString(day, QStringLiteral("ddd d MMM")));
    m_widgets.tabs->setCurrentIndex(0);
}

void GalleryController::showToday()
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_clock.wallMSecs()).date();
    // A program that runs past midnight has a new day to choose.
    if (today > m_widgets.calendar->maximumDate())
        m_widgets.calendar->setMaximumDate(today);
    m_widgets.calendar->setSelectedDate(today);
    showDay(today);
}

void GalleryController::showRange(qint64 spanSecs, const QString &label)
{
    if (spanSecs <= 0)
        return;
    const qint64 now = m_clock.wallMSecs() / 1000;
    load(0, now - spanSecs, now);
    showStripFilter(label);
    // The range shows in the gallery, which a task tab could hide.
    m_widgets.tabs->setCurrentIndex(0);
}

void GalleryController::screenshotAdded(qint64 sid)
{
    const bool added = m_list->addOnTop(sid);
    updatePaging();
    if (!added)
        return;
    QCalendarWidget *calendar = m_widgets.calendar;
    const QDate day =
        QDateTime::fromSecsSinceEpoch(screenshotOf(m_widgets.strip->item(0)).dateCreated).date();
    if (day > calendar->maximumDate())
        calendar->setMaximumDate(day);
    QTextCharFormat format = calendar->dateTextFormat(day);
    if (format.fontWeight() != QFont::Bold) {
        format.setFontWeight(QFont::Bold);
        calendar->setDateTextFormat(day, format);
    }
}

void GalleryController::selectionChanged()
{
    updatePaging();
    if (const auto shot = selectedScreenshot(m_widgets.strip))
        m_viewer->show(shot->filename, shot->thumbnailFilename);
    else
        m_viewer->clear();
}

void GalleryController::tabChanged(int index)
{
    // Only the first tab shows a full-size image; the others do not keep one in memory.
    const auto shot = selectedScreenshot(m_widgets.strip);
    if (index == 0 && shot)
        m_viewer->show(shot->filename, shot->thumbnailFilename);
    else
        m_viewer->clear();
}

void GalleryController::nextScreenshot()
{
    if (tasktab *tab = qobject_cast<tasktab *>(m_widgets.tabs->currentWidget()))
        tab->stepScreenshot(1);
    else
        step(m_widgets.strip, 1);
}

void GalleryController::prevScreenshot()
{
    if (tasktab *tab = qobject_cast<tasktab *>(m_widgets.tabs->currentWidget()))
        tab->stepScreenshot(-1);
    else
        step(m_widgets.strip, -1);
}

void GalleryController::zoomIn()
{
    m_widgets.tabs->setCurrentIndex(0);
    m_viewer->zoom(ZoomStep);
}

void GalleryController::zoomOut()
{
    m_widgets.tabs->setCurrentIndex(0);
    m_viewer->zoom(1.0 / ZoomStep);
}

void GalleryController::fit()
{
    m_widgets.tabs->setCurrentIndex(0);
    m_viewer->fit();
}

void GalleryController::itemMenu(const QPoint &)
{
    const ItemMenu items = buildItemMenu(int(m_widgets.strip->selectedItems().size()));
    if (!items.menu)
        return;
    const std::pair<QAction *, void (GalleryController::*)()> entries[] = {
        {items.upload, &GalleryController::uploadSelected},
        {items.open, &GalleryController::openSelected},
        {items.copy, &GalleryController::copySelected},
        {items.remove, &GalleryController::deleteSelected},
        {items.save, &GalleryController::saveSelected}};
    for (const auto &[action, slot] : entries) {
        if (action)
            connect(action, &QAction::triggered, this, slot);
    }
    Dialogs::popup(*items.menu, QCursor::pos());
}

bool GalleryController::stripInFront() const
{
    return m_widgets.tabs->currentIndex() == 0;
}

void GalleryController::open(const QUrl &url)
{
    if (const QString failure = Desktop::open(url); !failure.isEmpty())
        Q_EMIT message(failure);
}

void GalleryController::openSelected()
{
    if (const auto shot = selectedScreenshot(m_widgets.strip))
        open(QUrl::fromLocalFile(shot->filename));
}

void GalleryController::openFolder()
{
    open(QUrl::fromLocalFile(m_screenshotDir));
}

void GalleryController::uploadSelected()
{
    Q_EMIT uploadRequested(selectedScreenshot(m_widgets.strip).value_or(Screenshot()));
}

void GalleryController::copySelected()
{
    if (!stripInFront())
        return;
    const auto shot = selectedScreenshot(m_widgets.strip);
    if (!shot)
        return;
    Q_EMIT message(copyImageToClipboard(shot->filename)
                       ? tr("The screenshot is on the clipboard.")
                       : tr("The screenshot could not be read; nothing was copied."));
}

void GalleryController::saveSelected()
{
    if (!stripInFront())
        return;
    const QList<Screenshot> shots = selectedScreenshots(m_widgets.strip);
    if (shots.isEmpty())
        return;
    QWidget *window = m_widgets.strip->window();
    // The folder of the last save, while it is there; else the desktop, or the home folder
    // of a desktop that has no folder of its own.
    QString folder = Prefs::store().value(QLatin1String(Prefs::SaveFolder)).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const auto remember = [](const QString &used) {
        Prefs::store().setValue(QLatin1String(Prefs::SaveFolder), used);
    };

    if (shots.size() == 1) {
        // One picture gets a name of the user's, starting from the one copies get.
        const QString path = Dialogs::saveFileName(window, tr("Save Screenshot"),
                                                   folder + QLatin1Char('/') + saveName(shots[0]),
                                                   tr("JPEG images (*.jpg *.jpeg)"));
        if (path.isEmpty())
            return;
        if (const QString reason = saveImageAs(shots[0], path); !reason.isEmpty()) {
            Q_EMIT message(tr("The screenshot was not saved: %1.").arg(reason));
            return;
        }
        remember(QFileInfo(path).absolutePath());
        Q_EMIT message(tr("Screenshot saved as %1").arg(QDir::toNativeSeparators(path)));
        return;
    }

    folder = Dialogs::existingDirectory(window, tr("Select Directory to Save Screenshots"), folder);
    if (folder.isEmpty())
        return;
    const SaveResult result = saveImages(shots, folder);
    if (result.saved > 0)
        remember(folder);
    if (result.notSaved == 0) {
        Q_EMIT message(tr("%n screenshot(s) saved.", nullptr, result.saved));
        return;
    }
    Q_EMIT message(tr("%n screenshot(s) saved, %1 not saved: %2.", nullptr, result.saved)
                       .arg(result.notSaved)
                       .arg(result.reasons.join(QStringLiteral("; "))));
}

void GalleryController::deleteSelected()
{
    if (!stripInFront())
        return;
    // Exactly what the question names: captures go on while it is open, and the strip
    // trims its oldest items as they come.
    const QList<Screenshot> chosen = selectedScreenshots(m_widgets.strip);
    if (chosen.isEmpty())
        return;
    if (!Dialogs::askDeletion(
            m_widgets.strip->window(), tr("Delete Screenshots"),
            tr("Delete %n screenshot(s)? The image files go too.", nullptr, int(chosen.size()))))
        return;

    QSet<QString> deleted;
    for (const Screenshot &shot : chosen) {
        Freed freed;
        const QString error =
            deleteScreenshot(shot.sid, shot.filename, shot.thumbnailFilename, &freed);
        if (m_budget)
            m_budget->removed(freed.image, freed.thumbnail);
        if (!error.isEmpty()) {
            Q_EMIT message(error);
            continue;
        }
        m_list->removed();
        deleted.insert(QString::number(shot.sid));
    }
    if (m_list->takeOut(deleted))
        load(m_page, 0, 0);
    m_widgets.strip->viewport()->update();
    updatePaging();
    markCalendarDays(m_widgets.calendar->yearShown(), m_widgets.calendar->monthShown());
    m_viewer->showEmpty();
}

} // namespace Gallery
