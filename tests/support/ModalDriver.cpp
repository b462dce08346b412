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

bool ModalDriver::waitsForAStep() const
{
    return m_running && QApplication::activeModalWidget() == m_runningIn;
}

void ModalDriver::tick()
{
    // A timer is never let in again while its own handler runs, so each step runs from a single shot of its
    // own, taken off the queue first: a step that waits in a window lets the steps after it run in that wait.
    if (m_posted || m_steps.empty() || waitsForAStep())
        return;
    m_posted = true;
    QTimer::singleShot(0, &m_timer, [this] {
        m_posted = false;
        if (m_steps.empty() || waitsForAStep())
            return;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        const bool outerRunning = m_running;
        const QPointer<QWidget> outerIn = m_runningIn;
        m_running = true;
        m_runningIn = QApplication::activeModalWidget();
        const bool done = step();
        m_running = outerRunning;
        m_runningIn = outerIn;
        if (!done)
            m_steps.push_front(std::move(step));
    });
}
