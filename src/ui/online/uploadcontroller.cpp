#include "ui/online/uploadcontroller.h"

#include "core/openurl.h"
#include "online/network.h"
#include "ui/online/upload.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>

#include <climits>

namespace Online {

UploadController::UploadController(QProgressBar *progress, QWidget *dialogParent, QObject *parent)
    : QObject(parent), m_progress(progress), m_dialogParent(dialogParent)
{
    // Only an upload on its way has progress to show.
    m_progress->setValue(0);
    m_progress->hide();
}

void UploadController::upload(const Storage::Screenshot &shot)
{
    QFile image(shot.filename), thumbnail(shot.thumbnailFilename);
    if (shot.filename.isEmpty() || !image.open(QIODevice::ReadOnly) ||
        !thumbnail.open(QIODevice::ReadOnly)) {
        Q_EMIT message(tr("There is no screenshot to upload."));
        return;
    }
    if (knownOffline()) {
        Q_EMIT message(tr("No network: the screenshot was not uploaded."));
        return;
    }
    const QUrl address = Upload::address(Upload::machineId(), shot.windowName);
    if (!Upload::mayUploadTo(m_dialogParent, address)) {
        Q_EMIT message(tr("The screenshot was not uploaded: the upload address is not encrypted."));
        return;
    }
    QNetworkRequest request(address);
    request.setRawHeader("Content-Type",
                         QByteArray("multipart/form-data; boundary=") + Upload::Boundary);
    const QByteArray body = Upload::buildBody(shot.filename, image.readAll(),
                                              shot.thumbnailFilename, thumbnail.readAll());
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setTransferTimeout(TransferTimeoutMs);
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &UploadController::finished);
    QNetworkReply *reply = manager->post(request, body);
    m_progress->setValue(0);
    m_progress->show();
    connect(reply, &QNetworkReply::uploadProgress, this, &UploadController::progressed);
}

void UploadController::progressed(qint64 sent, qint64 total)
{
    // The last report of a finished request carries no total; a maximum of 0 would turn the
    // bar into a busy indicator.
    if (total <= 0)
        return;
    m_progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    m_progress->setValue(int(qMin<qint64>(sent, INT_MAX)));
}

void UploadController::finished(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        Q_EMIT message(tr("The upload failed: %1")
                           .arg(reply->error() != QNetworkReply::NoError
                                    ? reply->errorString()
                                    : tr("HTTP status %1").arg(status)));
    } else {
        const QString address = Upload::answerAddress(reply->readAll());
        if (!address.isEmpty()) {
            QGuiApplication::clipboard()->setText(address, QClipboard::Clipboard);
            // Only web pages are opened; anything else stays on the clipboard.
            const QUrl page = Upload::pageToOpen(address);
            Q_EMIT message(tr("Uploaded; the address is on the clipboard."));
            if (!page.isEmpty()) {
                if (const QString failure = Desktop::open(page); !failure.isEmpty())
                    Q_EMIT message(failure);
            }
        }
    }
    m_progress->setValue(0);
    m_progress->hide();
    reply->deleteLater();
    reply->manager()->deleteLater();
}

} // namespace Online
