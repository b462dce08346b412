#pragma once

#include "FloatingForm.h"

#include <QSize>

class QFrame;
class QLabel;

namespace kiosk {

// The picture window below the question window: the question's picture, stretched to fit its panel with
// its proportions kept. It has a caption and may be resized or maximized, but not closed while the question
// is on screen; it glides in from the left in two or three steps.
class TfPicture : public TFloatingForm, public TPictureView
{
    Q_OBJECT

public:
    TfPicture(QWidget* runWindow, const TFloatingForm* questionWindow);

    void SetRightLimit(int limit) override;
    void ShowPicture(const QString& file) override;
    void HideView() override;
    void ActivateView() override;

    int RightLimit() const { return m_rightLimit; }
    // False when the last picture could not be loaded and the note stands in its place.
    bool PictureLoaded() const { return m_loaded; }
    QSize PictureSize() const { return m_pictureSize; }

    // The window's size from the picture, bounded by the run window below and the right limit.
    void SizeToPicture();
    // Places the stretched picture inside the panel.
    void FitPicture();

protected:
    TFloatingView& view() override { return *this; }
    void shownOffScreen() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPicture(const QString& file);
    int runWindowTop() const;

    const TFloatingForm* m_questionWindow;
    QFrame* pnlBack;
    QLabel* imgQuest;
    QSize m_pictureSize;
    int m_rightLimit;
    bool m_loaded = false;
};

} // namespace kiosk
