#include "VelmApplication.h"

#include "VelmError.h"

#include <exception>

namespace {

// The message of the exception being handled.
QString CurrentMessage()
{
    try {
        throw;
    } catch (const VelmError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

} // namespace

TVelmApplication::TVelmApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVelmApplication::notify(QObject* receiver, QEvent* event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        message = CurrentMessage();
    }
    // Reported outside the catch: the handler runs a modal window with an event loop of its own.
    report(message);
    return false;
}

void TVelmApplication::SetExceptionHandler(std::function<void(const QString&)> handler)
{
    m_handler = std::move(handler);
}

void TVelmApplication::RunGuarded(const std::function<void()>& action)
{
    QString message;
    try {
        action();
        return;
    } catch (...) {
        message = CurrentMessage();
    }
    if (auto* app = dynamic_cast<TVelmApplication*>(QCoreApplication::instance()))
        app->report(message);
    else
        qWarning("Unhandled error: %s", qUtf8Printable(message));
}

void TVelmApplication::report(const QString& message)
{
    if (!m_handler) {
        qWarning("Unhandled error: %s", qUtf8Printable(message));
        return;
    }
    try {
        m_handler(message);
    } catch (...) {
        // The report itself failed; there is nobody left to tell but the log.
        qWarning("Unhandled error while reporting: %s", qUtf8Printable(message));
    }
}
