#pragma once

#include <QApplication>
#include <QTimer>

#include <deque>
#include <functional>

// Runs queued steps whenever the program waits in a modal window. A step waits until its window is the active
// modal one, then acts once; an act may open further modal windows, whose steps then run inside it.
class ModalDriver
{
public:
    ModalDriver();

    template <class Window>
    void on(std::function<void(Window&)> act)
    {
        m_steps.push_back({[] { return qobject_cast<Window*>(QApplication::activeModalWidget()) != nullptr; },
                           [act = std::move(act)] { act(*qobject_cast<Window*>(QApplication::activeModalWidget())); }});
    }
    bool finished() const { return m_steps.empty(); }

private:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void tick();

    QTimer m_timer;
    std::deque<Step> m_steps;
};

template <class Window>
Window* ActiveModal()
{
    return qobject_cast<Window*>(QApplication::activeModalWidget());
}
