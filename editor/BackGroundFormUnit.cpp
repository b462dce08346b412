#include "BackGroundFormUnit.h"

#include "BackgroundLook.h"
#include "ExeptionFormUnit.h"
#include "InitPassFormUnit.h"
#include "KeepOnScreen.h"
#include "LogoAnimation.h"
#include "MainFormUnit.h"
#include "VelmApplication.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace editor {

TfBackGround::TfBackGround(TCommandLineOptions* commandLine, TEditorViews views, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      lbTitle(new QLabel(QStringLiteral("ВЕЛМ · Настройка тестов"), this)), anLogo(new TLogoAnimation(this)),
      m_commandLine(commandLine), m_views(std::move(views))
{
    setObjectName(QStringLiteral("fBackGround"));
    setWindowTitle(QStringLiteral("Это задний фон"));
    // The program's title reaches the task bar here: as the application's display name, Qt would append it
    // to every window title.
    setWindowIconText(ProgramTitle(TProgramKind::Editor));
    // A dialog minimised over the black background would leave the teacher nothing to click.
    new TKeepOnScreen(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    DressBackground(this, lbTitle);
}

void TfBackGround::showEvent(QShowEvent* event)
{
    PlaceBackground(this, lbTitle, anLogo);
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, Guarded([this] { FormShow(); }));
}

void TfBackGround::FormShow()
{
    anLogo->Start();
    QApplication::processEvents();
    {
        TfPassDialog gate(this);
        m_granted = gate.CheckAccess();
    }
    if (m_granted) {
        TfMain catalogue(m_commandLine, m_views, this);
        catalogue.setWindowFlag(Qt::Window);
        catalogue.ShowModal();
    }
    anLogo->Stop();
    close();
    emit Finished();
}

} // namespace editor
