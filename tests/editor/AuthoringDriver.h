#pragma once

#include <QApplication>
#include <QTimer>

#include <deque>
#include <functional>

// Runs queued steps whenever the program waits in a modal window; a step returns true once it is done.
class ModalDriver
{
public:
    using Step = std::function<bool()>;

    ModalDriver();
    void add(Step step) { m_steps.push_back(std::move(step)); }
    bool finished() const { return m_steps.empty(); }

    // Queues a step that waits for a modal window of the class, then acts on it once.
    template <class Window>
    void on(std::function<void(Window&)> act)
    {
        add([act = std::move(act)] {
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!window)
                return false;
            act(*window);
            return true;
        });
    }

private:
    void tick();

    QTimer m_timer;
    std::deque<Step> m_steps;
    bool m_busy = false;
};

template <class Window>
Window* ActiveModal()
{
    return qobject_cast<Window*>(QApplication::activeModalWidget());
}
