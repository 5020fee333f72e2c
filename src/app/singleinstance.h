#pragma once

#include "app/instancerequest.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// At most one running instance per user data directory. The lock file is taken over when
// the process that held it has died (a crash leaves no guard behind), and a second start
// hands its requests (show the window, capture, pause, resume) to the running instance
// instead of starting again.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. False when another one runs; it
    // has then been handed the requests.
    bool acquire(const InstanceRequests &requests = {{InstanceRequest::Show, 0}});

    QString serverName() const { return m_serverName; }

Q_SIGNALS:
    // A well-formed request from a later start; anything else on the socket is dropped.
    void requested(const InstanceRequest &request);

private:
    void listen();
    bool ownerless() const;
    bool askRunningInstance(const InstanceRequests &requests);

    QString m_dataDir;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
