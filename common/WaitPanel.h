#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class TFileCopyAnimation;

// The hidden panel "pnlWaitPlease" in the middle of a window while a container is read or written: the text
// label "lblInfo", the file-copy animation "aniFilesGogogo" and the progress bar "Progresser" (0 to 100),
// which follows the total progress of SharedZip while the panel is shown.
class TWaitPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TWaitPanel(QWidget* parent);

    // Progress 0, the text, centred over the parent, raised and shown with a running animation; lets the
    // window repaint.
    void ShowWithText(const QString& text);
    void HideAway();
    // Keeps the panel in the middle of its parent (after a resize).
    void Centre();

    int Progress() const;

private:
    QLabel* lblInfo;
    TFileCopyAnimation* aniFilesGogogo;
    QProgressBar* Progresser;
};
