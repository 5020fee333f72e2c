#pragma once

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
class PortalScreenshot : public QObject
{
    Q_OBJECT

public:
    enum class Permission
    {
        Unknown, // not asked yet, or the store does not say
        Granted,
        Denied,
    };

    // Null when no portal offers screenshots on the session bus.
    static std::unique_ptr<PortalScreenshot> create();
    ~PortalScreenshot() override;

    // done gets the picture on this thread, in the order asked; null when there is none.
    void grab(std::function<void(const QImage &)> done);
    Permission permission() const { return m_permission; }
    bool asking() const { return !m_waiting.empty(); }

private Q_SLOTS:
    void response(uint code, const QVariantMap &results);

private:
    PortalScreenshot() = default;
    void sendNext();
    void listen(const QString &path);
    void answer(const QImage &image);

    std::deque<std::function<void(const QImage &)>> m_waiting;
    QString m_path; // of the request in flight
    bool m_sent = false;
    int m_token = 0;
    Permission m_permission = Permission::Unknown;
};
