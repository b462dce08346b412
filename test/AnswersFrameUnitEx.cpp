#include "AnswersFrameUnitEx.h"

#include "AnsMemo.h"

#include <QCheckBox>

namespace kiosk {

TfrAnswersEx::TfrAnswersEx(QWidget* parent) : TAnswerRowsFrame(parent) {}

AnsiString TfrAnswersEx::ChosenText() const
{
    AnsiString chosen;
    for (int row = 0; row < RowCount(); ++row)
        if (RowTicked(row))
            chosen += ' ' + rowLines(row);
    return chosen;
}

bool TfrAnswersEx::RowTicked(int row) const
{
    return static_cast<const QCheckBox*>(marker(row))->isChecked();
}

QWidget* TfrAnswersEx::createMarker(int rowNumber, QWidget* host)
{
    auto* box = new QCheckBox(host);
    box->setObjectName(QStringLiteral("CheckBox") + QString::number(rowNumber));
    return box;
}

bool TfrAnswersEx::cueRow(const TAnsMemo* memo) const
{
    return memo->Value() > 0;
}

void TfrAnswersEx::rowClicked(TAnsMemo* memo)
{
    auto* box = static_cast<QCheckBox*>(marker(memo->Tag()));
    box->toggle();
}

} // namespace kiosk
