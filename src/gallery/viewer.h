#pragma once

#include <QString>

class QGraphicsScene;
class QGraphicsView;

namespace Gallery {

inline constexpr double ZoomStep = 1.15;

// "place / total": the selected row's place among total screenshots, newest first, the
// first row being place first + 1; 0 for no row.
QString positionText(qint64 first, int row, qint64 total);

// One screenshot at a time in a graphics view; every picture gets a new scene and the
// old one is deleted, so full-size images do not pile up. The zoom is the view's own
// and stays.
class ScreenshotViewer
{
public:
    explicit ScreenshotViewer(QGraphicsView *view) : m_view(view) {}

    void show(const QString &path);
    void clear();     // no scene; the pixmap cache emptied too
    void showEmpty(); // an empty scene
    void zoom(double factor);

private:
    void replaceScene(QGraphicsScene *scene);
    QGraphicsView *m_view;
};

} // namespace Gallery
