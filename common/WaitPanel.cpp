#include "WaitPanel.h"

#include "SharedZip.h"
#include "TestPictures.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TWaitPanel::TWaitPanel(QWidget* parent)
    : QFrame(parent), lblInfo(new QLabel(this)), aniFilesGogogo(new TFileCopyAnimation(this)),
      Progresser(new QProgressBar(this))
{
    setObjectName(QStringLiteral("pnlWaitPlease"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    aniFilesGogogo->setObjectName(QStringLiteral("aniFilesGogogo"));
    Progresser->setObjectName(QStringLiteral("Progresser"));
    Progresser->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addWidget(aniFilesGogogo, 0, Qt::AlignHCenter);
    layout->addWidget(Progresser);
    setFixedSize(320, 150);
    hide();

    // Each report lets pending events in, so the window repaints during a long archive operation.
    if (TSharedZip* zip = SharedZip()) {
        connect(zip, &TSharedZip::TotalProgress, this, [this](int percent) {
            if (!isVisible())
                return;
            Progresser->setValue(percent);
            QApplication::processEvents();
        });
    }
}

void TWaitPanel::ShowWithText(const QString& text)
{
    Progresser->setValue(0);
    lblInfo->setText(text);
    Centre();
    raise();
    show();
    aniFilesGogogo->Start();
    QApplication::processEvents();
}

void TWaitPanel::HideAway()
{
    aniFilesGogogo->Stop();
    hide();
}

void TWaitPanel::Centre()
{
    if (QWidget* owner = parentWidget())
        move((owner->width() - width()) / 2, (owner->height() - height()) / 2);
}

int TWaitPanel::Progress() const
{
    return Progresser->value();
}
