#pragma once

#include <QObject>
#include <QString>

class QGraphicsScene;
class QGraphicsView;

namespace Gallery {

inline constexpr double ZoomStep = 1.15;

// "place / total": the selected row's place among total screenshots, newest first, the
// first row being place first + 1; 0 for no row.
QString positionText(qint64 first, int row, qint64 total);

// One screenshot at a time in a graphics view; every picture gets a new scene and the
// old one is deleted, so full-size images do not pile up. A picture opens fitted to the
// pane (never enlarged beyond its own size) and follows the pane's size, until the user
// zooms; from then on the zoom is the view's own and stays for the next pictures, until
// fit() again. Ctrl and the wheel zoom too.
class ScreenshotViewer : public QObject
{
    Q_OBJECT

public:
    explicit ScreenshotViewer(QGraphicsView *view);

    void show(const QString &path);
    // The full-size image; without it, the thumbnail scaled up (when there is one) and a
    // line that says whether the disk budget removed the image (an empty path) or it is
    // missing from the disk.
    void show(const QString &path, const QString &thumbnail);
    void clear();     // no scene; the pixmap cache emptied too
    void showEmpty(); // an empty scene
    void zoom(double factor);
    void fit();
    bool fitting() const { return m_fitting; }
    double scale() const; // 1 shows the picture at its own size

Q_SIGNALS:
    void scaleChanged(double scale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void replaceScene(QGraphicsScene *scene);
    void applyFit();
    QGraphicsView *m_view;
    bool m_fitting = true;
};

} // namespace Gallery
