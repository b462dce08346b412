#pragma once

#include <QDialog>
#include <QStringList>

class QTimer;

namespace editor {

// The facts about the computer that the About window shows, read from the system.
QStringList ComputerFacts();

// The turning banner of the About window, painted (a plain fallback of a three-dimensional banner).
class TBannerView : public QWidget
{
public:
    explicit TBannerView(QWidget* parent = nullptr);
    void Step();
    int Angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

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
