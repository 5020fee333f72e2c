#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_interface;

// A Wayland connection of our own, beside Qt's: Qt 6.4 offers no public way to its own,
// and our requests and events then never mix with the toolkit's. Events are read when the
// socket has some, on this thread; a blocking wait is there for the few callers that
// must have an answer at once.
class WaylandConnection : public QObject
{
public:
    // Null when no compositor answers.
    static std::unique_ptr<WaylandConnection> connect();
    ~WaylandConnection() override;

    struct Global
    {
        uint32_t name = 0;
        QString interface;
        uint32_t version = 0;
    };
    const std::vector<Global> &globals() const { return m_globals; }
    bool has(const char *interface) const;
    // Binds the first global of the interface at most at version; null when there is none.
    void *bind(const wl_interface *interface, uint32_t version, uint32_t *boundVersion = nullptr);
    // Binds this global; for interfaces of which there are several (outputs).
    void *bind(const Global &global, const wl_interface *interface, uint32_t version);

    // Called for each global added after the first roundtrip, and for each that goes.
    std::function<void(const Global &)> globalAdded;
    std::function<void(uint32_t name)> globalRemoved;

    wl_display *display() const { return m_display; }
    // Sends what was asked.
    void flush();
    // Reads and handles events until done() holds or timeoutMs passed; false on timeout
    // or when the connection broke.
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    bool broken() const;

private:
    explicit WaylandConnection(wl_display *display);
    // Handles what arrived, waiting at most timeoutMs for more.
    bool dispatch(int timeoutMs);
    static void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t version);
    static void onGlobalRemove(void *data, wl_registry *registry, uint32_t name);

    wl_display *m_display;
    wl_registry *m_registry = nullptr;
    std::vector<Global> m_globals;
    bool m_initialRoundtrip = true;
    QSocketNotifier *m_notifier = nullptr;
};
