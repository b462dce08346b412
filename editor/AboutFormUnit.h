#pragma once

#include <QDialog>
#include <QStringList>

class QPainter;

namespace editor {

// The facts about the computer that the About window shows, read from the system.
QStringList ComputerFacts();

// One picture of the turning banner: the word swung about its vertical axis in perspective.
void PaintBanner(QPainter& painter, const QSize& size, int step);

// The banner drawn through OpenGL where the display offers it, else painted in the plain way; object name
// "Banner", 360 x 110.
QWidget* MakeBanner(QWidget* parent);

// Whether MakeBanner takes the OpenGL road on this display.
bool BannerUsesOpenGL();

// The About window: the banner and the facts about the computer. Restores the normal cursor once shown.
class TfAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfAbout(QWidget* parent = nullptr);
    void Execute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_cursorRestored = false;
};

} // namespace editor
