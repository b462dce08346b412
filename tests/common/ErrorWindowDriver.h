#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>

class TfException;

// Acts once on the next error window that comes up modally (other than the one to skip), from inside the
// event loop of the call that blocks on it. The action must close the window.
class ErrorWindowWatch
{
public:
    explicit ErrorWindowWatch(std::function<void(TfException*)> act, TfException* skip = nullptr);
    ~ErrorWindowWatch();
    ErrorWindowWatch(const ErrorWindowWatch&) = delete;
    ErrorWindowWatch& operator=(const ErrorWindowWatch&) = delete;

    bool fired() const { return m_fired; }

private:
    void poll();

    QTimer m_timer;
    std::function<void(TfException*)> m_act;
    QPointer<TfException> m_skip;
    bool m_fired = false;
};

// Clicks a button of the window by its object name.
void ClickButton(TfException* window, const char* name);

// The text of the window's description field.
QString DescriptionOf(const TfException* window);
