#pragma once

#include "app/instancerequest.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

// At most one running instance per user data directory. The lock file is taken over when
// the process that held it has died (a crash leaves no guard behind), and a second start
// hands its requests (show the window, capture, pause, resume) to the running instance
// instead of starting again. The socket lives in a folder only the user can enter:
// $XDG_RUNTIME_DIR, or else a folder of the program's own in the temporary folder.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum Outcome
    {
        Running,    // this process is now the one instance
        HandedOver, // another one runs and has been handed the requests
        Unreachable // another one runs but cannot be reached; problem() says why
    };

    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    Outcome acquire(const InstanceRequests &requests = {{InstanceRequest::Show, 0}});

    // The socket's full path; empty when no safe place for it was found.
    QString serverName() const { return m_serverName; }
    // Why the running instance cannot be reached, or why this one does not listen.
    QString problem() const { return m_problem; }
    // After HandedOver: what the running instance answered a request that wants a reply;
    // nothing when it did not answer in time (an older version answers none).
    std::optional<InstanceReply> reply() const { return m_reply; }

Q_SIGNALS:
    // A well-formed request from a later start; anything else on the socket is dropped.
    // reply is set when the request wants one; it may be called later, or never.
    void requested(const InstanceRequest &request, const InstanceReplier &reply);

private:
    void listen();
    void serveWaiting();
    bool ownerless() const;
    bool findSocket();
    bool askRunningInstance(const InstanceRequests &requests);

    QString m_dataDir;
    QString m_socketName;
    QString m_serverName;
    QString m_problem;
    std::optional<InstanceReply> m_reply;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    int m_open = 0;
};
