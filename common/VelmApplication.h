#pragma once

#include <QApplication>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

class QKeyEvent;

// The application object of both programs. An exception that an event handler lets out (a timer tick, a
// click) ends that handler alone: its message goes to the program's exception handler and the event loop
// goes on with the next event.
class TVelmApplication : public QApplication
{
public:
    TVelmApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The program's handler of those messages (the error filter with the background window as owner).
    // Without one, the message is written to the log.
    void SetExceptionHandler(std::function<void(const QString&)> handler);

    // Runs the action and reports what it throws right there. Qt's GUI libraries are built without
    // exception support: an exception that travels back through them skips their clean-up (leaked events,
    // half-updated state), so handlers of widget signals and overridden event functions should catch here
    // rather than rely on notify().
    static void RunGuarded(const std::function<void()>& action);

private:
    void report(const QString& message);

    std::function<void(const QString&)> m_handler;
};

// Wraps a handler for connect(): what it throws is reported where it is thrown (see RunGuarded). Like a
// plain handler, it may take fewer arguments than the signal gives.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) mutable requires std::invocable<Handler&, decltype(args)...>
    {
        TVelmApplication::RunGuarded([&] { handler(std::forward<decltype(args)>(args)...); });
    };
}

// The one way the windows connect their handlers: the receiver's member function (or any callable) runs
// through the guard, with as many of the signal's arguments as it takes.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        return QObject::connect(sender, signal, receiver,
                                Guarded([ receiver, handler ](
                                    auto&&... args) requires std::invocable<Handler, Receiver*, decltype(args)...> {
                                    std::invoke(handler, receiver, std::forward<decltype(args)>(args)...);
                                }));
    } else {
        return QObject::connect(sender, signal, receiver, Guarded(std::move(handler)));
    }
}

// A window's key handler (see HandleWindowKeys) through the guard: a key whose handling raised counts as
// taken.
template <typename Handler>
auto GuardedKeys(Handler handler)
{
    return [handler = std::move(handler)](const QKeyEvent& key) {
        bool taken = true;
        TVelmApplication::RunGuarded([&] { taken = handler(key); });
        return taken;
    };
}
