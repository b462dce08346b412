#include "AuthoringDriver.h"

ModalDriver::ModalDriver()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(1);
}

void ModalDriver::tick()
{
    if (m_steps.empty() || !m_steps.front().ready())
        return;
    // Taken off first: the act may wait in a window of its own, where the next steps run. It runs from a timer
    // of its own, as a timer is not let in again while its own handler waits.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    QTimer::singleShot(0, std::move(step.act));
}
