#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// At most one running instance per user data directory. The lock file is taken over when
// the process that held it has died (a crash leaves no guard behind), and a second start
// asks the running instance to show its window instead of starting again.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. False when another one runs; it
    // has then been asked to show itself.
    bool acquire();

    QString serverName() const { return m_serverName; }

Q_SIGNALS:
    void activationRequested();

private:
    void listen();
    bool askRunningInstance();

    QString m_dataDir;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
