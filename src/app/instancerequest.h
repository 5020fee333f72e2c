#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <optional>

// One thing a later start of the program asks the running instance to do. On the socket
// each is one line of text; what arrives there comes from any process of the user, so
// decode() accepts only the exact forms encode() writes.
struct InstanceRequest
{
    enum Kind
    {
        Show,
        CaptureNow,
        Pause,
        Resume
    };

    // The longest pause a request may ask for: a day, as the capture interval's range.
    static constexpr int MaxPauseMinutes = 1440;
    // No line that encode() writes is longer; a longer one is not ours.
    static constexpr int MaxLineLength = 32;

    Kind kind = Show;
    int minutes = 0; // Pause only: 1 to MaxPauseMinutes

    QByteArray encode() const; // with its line end
    // A line without its line end; nothing for anything malformed.
    static std::optional<InstanceRequest> decode(const QByteArray &line);

    // Whether the later start waits for the outcome: whether a screenshot was taken.
    bool wantsReply() const { return kind == CaptureNow; }

    bool operator==(const InstanceRequest &other) const
    {
        return kind == other.kind && minutes == other.minutes;
    }
};

// The running instance's answer to a request that wants one, one line on the socket after
// the requests: whether it was done, and in words what happened or why not.
struct InstanceReply
{
    static constexpr int MaxLineLength = 1024;

    bool done = false;
    QString text; // "Screenshot taken", or the reason none was

    QByteArray encode() const; // with its line end
    static std::optional<InstanceReply> decode(const QByteArray &line);
};

// Sends the reply to the start that asked; empty when nobody waits for one.
using InstanceReplier = std::function<void(const InstanceReply &reply)>;

using InstanceRequests = QList<InstanceRequest>;
