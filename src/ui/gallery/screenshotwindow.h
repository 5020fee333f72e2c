#pragma once

#include "storage/screenshotstore.h"

#include <QWidget>

#include <memory>

class QGraphicsView;

namespace Gallery {

class ScreenshotViewer;

// One screenshot in a window of its own, for a view that has no viewer pane: fitted,
// zoomed with Ctrl and the wheel, + and -, and fitted again with 0.
class ScreenshotWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenshotWindow(QWidget *parent = nullptr);
    ~ScreenshotWindow() override;

    // Shows the screenshot, replacing the one shown, and brings the window up.
    void showScreenshot(const Storage::Screenshot &shot);
    const Storage::Screenshot &screenshot() const { return m_shot; }
    QGraphicsView *view() const { return m_view; }

private:
    QGraphicsView *m_view;
    std::unique_ptr<ScreenshotViewer> m_viewer;
    Storage::Screenshot m_shot;
};

} // namespace Gallery
