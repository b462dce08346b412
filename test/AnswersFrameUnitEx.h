#pragma once

#include "AnswerRowsFrame.h"

namespace kiosk {

// The rows of the multiple-choice window: each row has a check box, and a click on its text ticks it.
class TfrAnswersEx : public TAnswerRowsFrame
{
    Q_OBJECT

public:
    explicit TfrAnswersEx(QWidget* parent);

    // For each ticked row from the first to the last: a blank and the row's lines joined by blanks.
    AnsiString ChosenText() const;
    bool RowTicked(int row) const;

protected:
    QWidget* createMarker(int rowNumber, QWidget* host) override;
    bool cueRow(const TAnsMemo* memo) const override;
    void rowClicked(TAnsMemo* memo) override;
};

} // namespace kiosk
