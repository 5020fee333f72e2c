#pragma once

#include "storage/screenshotstore.h"

#include <QAbstractButton>
#include <QPixmap>

namespace Gallery {

// A screenshot's thumbnail with a caption under it, to be clicked. It takes the height its
// layout gives it and draws the picture to fit, so it never makes a row taller than the
// text beside it.
class ThumbnailButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ThumbnailButton(QWidget *parent = nullptr);

    // False, and nothing to show, when the thumbnail file cannot be read (removed by the
    // disk budget, or missing).
    bool setScreenshot(const Storage::Screenshot &shot, const QString &caption);
    const Storage::Screenshot &screenshot() const { return m_shot; }
    // Where the picture is drawn, in the button's coordinates.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Storage::Screenshot m_shot;
    QPixmap m_picture;
};

} // namespace Gallery
