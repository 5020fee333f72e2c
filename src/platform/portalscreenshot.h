#pragma once

#include "platform/screensource.h"

#include <QImage>
#include <QObject>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>

// The desktop through the screenshot portal (org.freedesktop.portal.Screenshot, never
// interactive). GNOME asks the user once whether this program may take screenshots, and
// only while a window of the program has the focus; the answer is kept in the permission
// store. One request at a time; the file the portal writes is read and removed at once.
class PortalScreenshot final : public QObject, public ScreenSource
{
    Q_OBJECT

public:
    // Null when no portal offers screenshots on the session bus.
    static std::unique_ptr<PortalScreenshot> create();
    ~PortalScreenshot() override;

    QString source() const override { return QStringLiteral("the screenshot portal"); }
    // Null when there is none, or until the user allowed screenshots.
    void grab(std::function<void(const QImage &)> done) override;
    // Unknown: not asked yet, or the store does not say.
    Permission permission() const override { return m_permission; }
    // The first request is the question; its picture, of our own window, is not kept.
    void askPermission(std::function<void(Permission)> answered) override;

private Q_SLOTS:
    void response(uint code, const QVariantMap &results);

private:
    PortalScreenshot() = default;
    void request(std::function<void(const QImage &)> done);
    void sendNext();
    void listen(const QString &path);
    void answer(const QImage &image);

    std::deque<std::function<void(const QImage &)>> m_waiting;
    QString m_path; // of the request in flight
    bool m_sent = false;
    int m_token = 0;
    Permission m_permission = Permission::Unknown;
};
