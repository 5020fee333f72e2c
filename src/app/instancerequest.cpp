#include "app/instancerequest.h"

#include <algorithm>

namespace {
constexpr char showWord[] = "show";
constexpr char captureWord[] = "capture-now";
constexpr char pauseWord[] = "pause";
constexpr char resumeWord[] = "resume";
constexpr char doneWord[] = "done ";
constexpr char notDoneWord[] = "not-done ";
} // namespace

QByteArray InstanceRequest::encode() const
{
    switch (kind) {
    case Show:
        return QByteArray(showWord) + '\n';
    case CaptureNow:
        return QByteArray(captureWord) + '\n';
    case Pause:
        return QByteArray(pauseWord) + ' ' + QByteArray::number(minutes) + '\n';
    case Resume:
        return QByteArray(resumeWord) + '\n';
    }
    return {};
}

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray &line)
{
    if (line.size() > MaxLineLength)
        return std::nullopt;
    if (line == showWord)
        return InstanceRequest{Show, 0};
    if (line == captureWord)
        return InstanceRequest{CaptureNow, 0};
    if (line == resumeWord)
        return InstanceRequest{Resume, 0};
    const QByteArray prefix = QByteArray(pauseWord) + ' ';
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArray number = line.mid(prefix.size());
    // Digits only: toInt() would also take "+5", " 5" or "0x5".
    if (number.isEmpty() || number.size() > 4 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int minutes = number.toInt();
    if (minutes < 1 || minutes > MaxPauseMinutes)
        return std::nullopt;
    return InstanceRequest{Pause, minutes};
}

QByteArray InstanceReply::encode() const
{
    // One line whatever the text: a reason may quote a file name.
    QByteArray line = QByteArray(done ? doneWord : notDoneWord) +
                      QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8();
    line.truncate(MaxLineLength);
    return line + '\n';
}

std::optional<InstanceReply> InstanceReply::decode(const QByteArray &line)
{
    if (line.size() > MaxLineLength)
        return std::nullopt;
    for (const bool done : {true, false}) {
        const QByteArray word(done ? doneWord : notDoneWord);
        if (line.startsWith(word))
            return InstanceReply{done, QString::fromUtf8(line.mid(word.size()))};
    }
    return std::nullopt;
}
