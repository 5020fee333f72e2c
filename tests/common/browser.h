#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives what the program opens through QDesktopServices, whatever the scheme: a test
// hands it to setUrlHandler for each scheme it watches.
class Browser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};
