#pragma once

#include "Cp1251.h"

#include <QPlainTextEdit>

namespace kiosk {

// One answer row: a read-only memo that holds the answer's value and tells its frame when the mouse
// enters, moves over, clicks or leaves it.
class TAnsMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TAnsMemo(QWidget* parent = nullptr);

    qint32 Value() const { return m_value; }
    void SetValue(qint32 value) { m_value = value; }
    // The 0-based row number.
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Shows the hover colours (gray with blue text) or the window colours (black text).
    void SetHighlighted(bool highlighted);
    bool Highlighted() const { return m_highlighted; }

signals:
    void MouseEntered(TAnsMemo* memo);
    void MouseLeft(TAnsMemo* memo);
    void MouseMoved(TAnsMemo* memo, Qt::KeyboardModifiers modifiers);
    void Clicked(TAnsMemo* memo);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qint32 m_value = 0;
    int m_tag = 0;
    bool m_highlighted = false;
    bool m_pressed = false;
};

} // namespace kiosk
