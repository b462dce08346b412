#include "WindowKeys.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class KeyFilter : public QObject
{
public:
    KeyFilter(QWidget* window, std::function<bool(const QKeyEvent&)> handler)
        : QObject(window), m_handler(std::move(handler))
    {
        watch(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                watch(child);
        } else if (event->type() == QEvent::KeyPress) {
            return m_handler(*static_cast<QKeyEvent*>(event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QObject* object)
    {
        object->installEventFilter(this);
        for (QObject* child : object->children())
            if (child->isWidgetType())
                watch(child);
    }

    std::function<bool(const QKeyEvent&)> m_handler;
};

} // namespace

void HandleWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler)
{
    new KeyFilter(window, std::move(handler));
}
