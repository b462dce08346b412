#pragma once

#include "Cp1251.h"

#include <QDateTime>
#include <QDialog>

class QLabel;

namespace kiosk {

class TElidedLabel;

// What the result window tells about a complete run.
struct TRunResult
{
    AnsiString FIO;
    AnsiString Group;
    AnsiString TestCaption;
    QDateTime StartTime;
    int TotalSeconds = 0;
    int ShownCount = 0;
    qint32 Score = 0;
    int BonusMaximum = 0;
};

// The result window: the facts of a complete run and its mark.
class TfTestResult : public QDialog
{
    Q_OBJECT

public:
    explicit TfTestResult(QWidget* parent = nullptr);

    void Fill(const TRunResult& result);
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fixSize();

    TElidedLabel* lbFIO;
    TElidedLabel* lbGroup;
    TElidedLabel* lbTestName;
    TElidedLabel* lbStartTime;
    TElidedLabel* lbTimeLeft;
    TElidedLabel* lbQuestsCount;
    QLabel* lbMark;
};

} // namespace kiosk
