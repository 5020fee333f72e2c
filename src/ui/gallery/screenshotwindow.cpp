#include "ui/gallery/screenshotwindow.h"

#include "core/displaytext.h"
#include "ui/gallery/viewer.h"

#include <QAction>
#include <QDateTime>
#include <QGraphicsView>
#include <QLocale>
#include <QVBoxLayout>

namespace Gallery {

ScreenshotWindow::ScreenshotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_view(new QGraphicsView(this)),
      m_viewer(std::make_unique<ScreenshotViewer>(m_view))
{
    setObjectName(QStringLiteral("screenshotWindow"));
    m_view->setObjectName(QStringLiteral("screenshotView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(960, 600);
    const auto key = [this](const QKeySequence &keys, auto act) {
        auto *action = new QAction(this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, act);
        addAction(action);
    };
    key(QKeySequence::ZoomIn, [this] { m_viewer->zoom(ZoomStep); });
    key(QKeySequence::ZoomOut, [this] { m_viewer->zoom(1.0 / ZoomStep); });
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { m_viewer->fit(); });
    key(QKeySequence(Qt::Key_Escape), [this] { close(); });
}

ScreenshotWindow::~ScreenshotWindow()
{
    // The viewer watches the view: it goes first.
    m_viewer.reset();
}

void ScreenshotWindow::showScreenshot(const Storage::Screenshot &shot)
{
    m_shot = shot;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(shot.dateCreated);
    // A window title is drawn as typed; the other program's title is cut to a line.
    const QString title = DisplayText::oneLine(shot.windowName).trimmed();
    const QString at =
        QLocale().toString(when, QStringLiteral("ddd d MMM ") + DisplayText::timeFormat());
    setWindowTitle(title.isEmpty()
                       ? tr("Screenshot of %1").arg(at)
                       : tr("Screenshot of %1 \u2014 %2").arg(at, DisplayText::cut(title, 120)));
    m_viewer->fit();
    m_viewer->show(shot.filename, shot.thumbnailFilename);
    show();
    raise();
    activateWindow();
}

} // namespace Gallery
