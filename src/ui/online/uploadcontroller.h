#pragma once

#include "storage/screenshotstore.h"

#include <QObject>
#include <QString>

class QNetworkReply;
class QProgressBar;
class QWidget;

namespace Online {

// Sends a screenshot to the service and hands the user the address it answers with: on
// the clipboard, and a web page in the browser. Each upload has a manager of its own, gone
// with its reply.
class UploadController : public QObject
{
    Q_OBJECT

public:
    // progress (borrowed) shows an upload on its way and is hidden otherwise; dialogParent
    // is the window the question about an unencrypted address belongs to.
    UploadController(QProgressBar *progress, QWidget *dialogParent, QObject *parent = nullptr);

    // An empty shot, or one whose files cannot be read, is not sent, and the user is told.
    void upload(const Storage::Screenshot &shot);

Q_SIGNALS:
    void message(const QString &text);

private:
    void progressed(qint64 sent, qint64 total);
    void finished(QNetworkReply *reply);

    QProgressBar *m_progress;
    QWidget *m_dialogParent;
};

} // namespace Online
