#pragma once

#include <QString>

// The focused window as sway's IPC (the socket named by SWAYSOCK) tells it: get_tree, and
// the focused node in it.
class SwayIpc
{
public:
    // Empty path when sway's socket is not named.
    static QString socketPath();
    explicit SwayIpc(const QString &socketPath) : m_path(socketPath) {}

    struct Focused
    {
        qint64 id = 0; // sway's node id; 0 when no window has the focus
        QString title;
    };
    // false when sway did not answer.
    bool focused(Focused *result) const;
    // The focused window in get_tree's answer.
    static Focused focusedIn(const QByteArray &tree);

private:
    QString m_path;
};
