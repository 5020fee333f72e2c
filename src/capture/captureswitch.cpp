#include "capture/captureswitch.h"

#include <QTimer>

namespace Capture {

CaptureSwitch::CaptureSwitch(QObject *parent) : QObject(parent), m_resume(new QTimer(this))
{
    m_resume->setSingleShot(true);
    connect(m_resume, &QTimer::timeout, this, [this] { set(true, {}); });
}

void CaptureSwitch::setOn(bool on)
{
    m_resume->stop();
    set(on, {});
}

void CaptureSwitch::pause()
{
    m_resume->stop();
    set(false, {});
}

void CaptureSwitch::pauseFor(int seconds)
{
    m_resume->start(qMax(0, seconds) * 1000);
    set(false, QDateTime::currentDateTime().addSecs(seconds));
}

void CaptureSwitch::set(bool on, const QDateTime &until)
{
    if (on == m_on && until == m_until)
        return;
    m_on = on;
    m_until = until;
    Q_EMIT changed(m_on, m_until);
}

} // namespace Capture
