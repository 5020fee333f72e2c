#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

namespace Upload {

inline constexpr char Boundary[] = "-----------------------------7d935033608e2";
inline constexpr int MaxAddressLength = 8192;

// The multipart body the service reads: parts "file" and "thumbfile". The filename
// fields carry only the files' names: the full path would tell the server the user's
// account and folders.
QByteArray buildBody(const QString &imagePath, const QByteArray &image,
                     const QString &thumbnailPath, const QByteArray &thumbnail);

// POST address: service_url + "/upload" with the machine and window_name query items.
QUrl address(const QString &machine, const QString &windowName);

// Whether a picture may go to address: always over https; to any other address only as
// the user agreed. The first upload to such an address asks, naming it (without its query)
// and saying that the picture travels unencrypted; the answer is kept for that address.
bool mayUploadTo(QWidget *parent, const QUrl &address);

// The installation identity, made and stored at the first use or when stored empty.
QString machineId();

// What the service's answer means: the picture's address, or empty. A body that is not
// a valid address counts as none; it stops at the first zero byte, and white space
// around it is not part of it.
QString answerAddress(const QByteArray &body);

// The page to open in the browser for an answer's address: only a web page (http or
// https, with a host) is opened; empty for anything else.
QUrl pageToOpen(const QString &address);

} // namespace Upload
