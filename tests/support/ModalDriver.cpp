#include "ModalDriver.h"

ModalDriver::ModalDriver()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(1);
}

void ModalDriver::add(Step step)
{
    m_steps.push_back(std::move(step));
}

bool ModalDriver::finished() const
{
    return m_steps.empty();
}

void ModalDriver::tick()
{
    if (m_busy || m_steps.empty())
        return;
    m_busy = true; // the steps click and glide, which lets this timer in again
    if (m_steps.front()())
        m_steps.pop_front();
    m_busy = false;
}
