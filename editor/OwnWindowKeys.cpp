#include "OwnWindowKeys.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace editor {

namespace {

class OwnKeyFilter : public QObject
{
public:
    OwnKeyFilter(QWidget* window, std::function<bool(const QKeyEvent&)> handler)
        : QObject(window), m_window(window), m_handler(std::move(handler))
    {
        watch(window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                watch(child);
        } else if (event->type() == QEvent::KeyPress && ownKey(watched)) {
            return m_handler(*static_cast<QKeyEvent*>(event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool ownKey(QObject* watched) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        QWidget* modal = QApplication::activeModalWidget();
        return !modal || modal == m_window;
    }

    void watch(QObject* object)
    {
        object->installEventFilter(this);
        for (QObject* child : object->children())
            if (child->isWidgetType())
                watch(child);
    }

    QWidget* m_window;
    std::function<bool(const QKeyEvent&)> m_handler;
};

} // namespace

void HandleOwnWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler)
{
    new OwnKeyFilter(window, std::move(handler));
}

} // namespace editor
