#include "ui/online/upload.h"

#include "ui/common/dialogs.h"
#include "online/weblinks.h"
#include "storage/preferences.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUuid>

namespace Upload {

QByteArray buildBody(const QString &imagePath, const QByteArray &image,
                     const QString &thumbnailPath, const QByteArray &thumbnail)
{
    const QByteArray delimiter = QByteArray("\r\n--") + Boundary;
    const auto part = [&](const char *name, const QString &path, const QByteArray &bytes) {
        return delimiter + "\r\n" + "Content-Disposition: form-data; name=\"" + name +
               "\"; filename=\"" + QFileInfo(path).fileName().toLatin1() + "\"\r\n" +
               "Content-Type: image/jpeg\r\n\r\n" + bytes;
    };
    return part("file", imagePath, image) + part("thumbfile", thumbnailPath, thumbnail) +
           delimiter + "--\r\n";
}

QUrl address(const QString &machine, const QString &windowName)
{
    return WebLinks::withQuery(
        WebLinks::serviceUrl(QStringLiteral("/upload")),
        {{QStringLiteral("machine"), machine}, {QStringLiteral("window_name"), windowName}});
}

bool mayUploadTo(QWidget *parent, const QUrl &address)
{
    if (address.scheme() == QLatin1String("https"))
        return true;
    const QString place = address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    QSettings store = Prefs::store();
    const auto listed = [&](const char *key) {
        return store.value(QLatin1String(key)).toStringList().contains(place);
    };
    if (listed(Prefs::PlainUploadsAllowed))
        return true;
    if (listed(Prefs::PlainUploadsRefused))
        return false;
    const QString send = QCoreApplication::translate("Upload", "Upload Unencrypted");
    const QString cancel = QCoreApplication::translate("Upload", "Cancel");
    const QString answer = Dialogs::ask(
        parent, QMessageBox::Warning, QCoreApplication::translate("Upload", "Unencrypted Upload"),
        QCoreApplication::translate("Upload",
                                    "The upload address %1 is not encrypted: the screenshot and "
                                    "its window title would travel in the clear, readable on "
                                    "the way.\n\nUpload to this address without encryption? "
                                    "The answer is kept for this address.")
            .arg(place),
        {send, cancel}, cancel);
    if (answer.isEmpty())
        return false; // no answer: asked again next time
    const char *key = answer == send ? Prefs::PlainUploadsAllowed : Prefs::PlainUploadsRefused;
    store.setValue(QLatin1String(key), store.value(QLatin1String(key)).toStringList() << place);
    return answer == send;
}

QString machineId()
{
    QString id = Prefs::readString(Prefs::Guid, Prefs::GuidDefault);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Prefs::store().setValue(QLatin1String(Prefs::Guid), id);
    }
    return id;
}

QString answerAddress(const QByteArray &body)
{
    const int zero = body.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? body : body.left(zero)).trimmed();
    // No address is that long; the clipboard is not the place for a flood.
    if (text.isEmpty() || text.size() > MaxAddressLength)
        return {};
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() ? text : QString();
}

QUrl pageToOpen(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const bool web =
        url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

} // namespace Upload
