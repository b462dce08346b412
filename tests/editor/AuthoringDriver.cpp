#include "AuthoringDriver.h"

ModalDriver::ModalDriver()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(1);
}

void ModalDriver::tick()
{
    if (m_busy || m_steps.empty())
        return;
    m_busy = true; // a step may open a modal window of its own, which lets this timer in again
    if (m_steps.front()())
        m_steps.pop_front();
    m_busy = false;
}
