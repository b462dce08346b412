#pragma once

#include "Cp1251.h"

#include <QList>
#include <QScrollArea>

class QTimer;

namespace kiosk {

class TAnsMemo;

// What the single- and multiple-choice frames share: rows of 60 pixels, each a read-only memo with a
// marker at its left, scrolling beyond the window's height, the hover colours and the cue timer.
class TAnswerRowsFrame : public QScrollArea
{
    Q_OBJECT

public:
    explicit TAnswerRowsFrame(QWidget* parent);

    // Frees the rows from the last to the first.
    virtual void ClearRows();
    // A row at the bottom: the memo "Memo"+n (tag n-1) holding the value, and its marker.
    virtual void AddRow(const AnsiString& text, qint32 value);
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    // The cue timer's tick: flips the toggle flag, pressing Scroll Lock when it becomes set and releasing
    // it when it becomes clear.
    void tmrSelectTimer();
    bool ToggleFlag() const { return m_toggle; }
    QTimer* SelectTimer() const { return tmrSelect; }

    // Stops the cue; a key the cue holds down is released.
    void StopCue();

protected:
    // The image or check box at the row's left, created as a child of the rows' host.
    virtual QWidget* createMarker(int rowNumber, QWidget* host) = 0;
    // Whether a CTRL-move over this row's memo starts the cue.
    virtual bool cueRow(const TAnsMemo* memo) const = 0;
    virtual void rowClicked(TAnsMemo* memo) = 0;
    virtual void rowHovered(int row, bool hovered);

    QWidget* marker(int row) const { return m_rows.at(row).marker; }
    // The row's lines joined by single blanks.
    AnsiString rowLines(int row) const;

private:
    int rowOf(const TAnsMemo* memo) const;
    void memoEntered(TAnsMemo* memo);
    void memoLeft(TAnsMemo* memo);
    void memoMoved(TAnsMemo* memo, Qt::KeyboardModifiers modifiers);

    struct TRow
    {
        TAnsMemo* memo = nullptr;
        QWidget* marker = nullptr;
        AnsiString text;
    };
    QList<TRow> m_rows;
    QWidget* m_host;
    QTimer* tmrSelect;
    bool m_toggle = false;
};

} // namespace kiosk
