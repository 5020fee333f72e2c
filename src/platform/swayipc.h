#pragma once

#include "platform/frontwindow.h"

// The focused window as sway's IPC (the socket named by SWAYSOCK) tells it: get_tree, and
// the focused node in it.
class SwayIpc final : public FrontWindow
{
public:
    // Empty path when sway's socket is not named.
    static QString socketPath();
    explicit SwayIpc(const QString &socketPath) : m_path(socketPath) {}

    bool focused(Focused *result) override;
    QString source() const override { return QStringLiteral("sway IPC"); }
    // The focused window in get_tree's answer.
    static Focused focusedIn(const QByteArray &tree);

private:
    QString m_path;
};
