#include "OwnWindowKeys.h"

#include "WindowKeys.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace editor {

void HandleOwnWindowKeys(QWidget* window, std::function<bool(const QKeyEvent& key)> handler)
{
    HandleWindowKeys(window, [window, handler = std::move(handler)](const QKeyEvent& key) {
        const QWidget* top = QApplication::activeModalWidget();
        if (top && top != window)
            return false;
        return handler(key);
    });
}

} // namespace editor
