#include "AvailTestsFormUnit.h"

#include "Container.h"
#include "Folders.h"
#include "MessageBox.h"
#include "SharedZip.h"
#include "TestPictures.h"
#include "TextUtils.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfAvailTests::TfAvailTests(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      lbTests(new QListWidget(this)), mmDescription(new QPlainTextEdit(this)),
      btnClose(new QPushButton(QStringLiteral("Выбрать тест"), this)),
      SpeedButton1(new QPushButton(QStringLiteral("Отмена"), this)), pnlWaitPlease(new QFrame(this)),
      lblInfo(new QLabel(pnlWaitPlease)), aniFilesGogogo(new TFileCopyAnimation(pnlWaitPlease)),
      Progresser(new QProgressBar(pnlWaitPlease))
{
    setObjectName(QStringLiteral("fAvailTests"));
    setWindowTitle(QStringLiteral("Доступные тесты"));
    setFixedSize(560, 460); // a fixed-border dialog

    lbTests->setObjectName(QStringLiteral("lbTests"));
    lbTests->setViewMode(QListView::IconMode);
    lbTests->setIconSize(QSize(48, 48));
    lbTests->setGridSize(QSize(150, 100));
    lbTests->setResizeMode(QListView::Adjust);
    lbTests->setMovement(QListView::Static);
    lbTests->setWordWrap(true);
    lbTests->setToolTip(QStringLiteral("Название теста"));
    mmDescription->setObjectName(QStringLiteral("mmDescription"));
    mmDescription->setReadOnly(true);
    mmDescription->setMaximumHeight(110);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    for (QPushButton* button : {btnClose, SpeedButton1}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(120);
    }

    pnlWaitPlease->setObjectName(QStringLiteral("pnlWaitPlease"));
    static_cast<QFrame*>(pnlWaitPlease)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlWaitPlease->setAutoFillBackground(true);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    Progresser->setObjectName(QStringLiteral("Progresser"));
    Progresser->setRange(0, 100);
    auto* wait = new QVBoxLayout(pnlWaitPlease);
    wait->addWidget(lblInfo);
    wait->addWidget(aniFilesGogogo, 0, Qt::AlignHCenter);
    wait->addWidget(Progresser);
    pnlWaitPlease->setFixedSize(320, 150);
    pnlWaitPlease->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(SpeedButton1);
    auto* column = new QLabel(QStringLiteral("Название теста"), this);
    QFont bold = column->font();
    bold.setBold(true);
    column->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(column);
    layout->addWidget(lbTests, 1);
    layout->addWidget(mmDescription);
    layout->addLayout(buttons);

    // The highlight, not the current row: a click makes the row current before it selects it, and a Ctrl+click
    // takes the highlight off and leaves the row current.
    ConnectGuarded(lbTests, &QListWidget::itemSelectionChanged, this, &TfAvailTests::lbTestsClick);
    ConnectGuarded(lbTests, &QListWidget::itemDoubleClicked, this, &TfAvailTests::btnCloseClick);
    ConnectGuarded(btnClose, &QPushButton::clicked, this, &TfAvailTests::btnCloseClick);
    ConnectGuarded(SpeedButton1, &QPushButton::clicked, this, &TfAvailTests::SpeedButton1Click);
    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) {
                         if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
                             btnCloseClick();
                             return true;
                         }
                         return key.key() == Qt::Key_Escape; // Esc has no meaning here
                     }));

    // Loading shows its progress; each report lets pending events be processed.
    if (TSharedZip* zip = SharedZip()) {
        ConnectGuarded(zip, &TSharedZip::TotalProgress, this, [this](int percent) {
            if (!pnlWaitPlease->isVisible())
                return;
            Progresser->setValue(percent);
            QApplication::processEvents();
        });
    }
    buildList();
}

void TfAvailTests::buildList()
{
    const QString folder = ProgramFolder() + QStringLiteral("Tests/");
    lbTests->clear();
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.tst")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const QPixmap icon = TestIcon();
    for (const QString& name : names) {
        AnsiString caption;
        AnsiString description;
        // Anything that is not a readable container is left out rather than breaking the list.
        if (!ReadContainerHeader(folder + name, caption, description))
            continue;
        m_paths.append(folder + name);
        m_descriptions.append(description);
        auto* item = new QListWidgetItem(QIcon(icon), FromCp1251(caption), lbTests);
        item->setToolTip(FromCp1251(caption));
    }
    if (lbTests->count() == 0)
        ShowMessageBox(this, QStringLiteral("Не удалось найти ни одного рабочего теста"), QStringLiteral("Ошибка!"),
                       MsgIcon::Error, MsgOk);
    else
        lbTests->setCurrentRow(0);
}

int TfAvailTests::TestCount() const
{
    return lbTests->count();
}

void TfAvailTests::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pnlWaitPlease->move((width() - pnlWaitPlease->width()) / 2, (height() - pnlWaitPlease->height()) / 2);
    lbTests->setFocus();
    lbTestsClick();
}

int TfAvailTests::highlightedRow() const
{
    const QList<QListWidgetItem*> selected = lbTests->selectedItems();
    return selected.isEmpty() ? -1 : lbTests->row(selected.first());
}

void TfAvailTests::lbTestsClick()
{
    mmDescription->clear();
    const int row = highlightedRow();
    if (row < 0)
        return;
    const AnsiString& description = m_descriptions.at(row);
    if (!CollapseBlanks(description).isEmpty())
        mmDescription->setPlainText(FromCp1251(description));
    else
        mmDescription->setPlainText(QStringLiteral("Комментарий к тесту отсутствует..."));
}

void TfAvailTests::btnCloseClick()
{
    if (pnlWaitPlease->isVisible())
        return; // a load is under way
    const int row = highlightedRow();
    if (row < 0) {
        ShowMessageBox(this, QStringLiteral("Для начала укажите тест!"), QStringLiteral("Тест не указан."),
                       MsgIcon::Information, MsgOk);
        return;
    }
    setWaiting(true);
    const bool loaded = UnpackTestForRun(m_paths.at(row), m_test);
    if (!loaded)
        ShowMessageBox(this, QStringLiteral("Не удалось загрузить тест"), QStringLiteral("Ошибка!"), MsgIcon::Error,
                       MsgOk);
    setWaiting(false);
    // A test that did not load is not run: the examinee goes straight on to the next question.
    done(loaded ? QDialog::Accepted : QDialog::Rejected);
}

void TfAvailTests::setWaiting(bool waiting)
{
    lbTests->setEnabled(!waiting);
    btnClose->setEnabled(!waiting);
    SpeedButton1->setEnabled(!waiting);
    if (waiting) {
        Progresser->setValue(0);
        lblInfo->setText(QStringLiteral("Подождите, загружается тест..."));
        pnlWaitPlease->move((width() - pnlWaitPlease->width()) / 2, (height() - pnlWaitPlease->height()) / 2);
        pnlWaitPlease->raise();
        pnlWaitPlease->show();
        aniFilesGogogo->Start();
        QApplication::processEvents();
    } else {
        aniFilesGogogo->Stop();
        pnlWaitPlease->hide();
    }
}

void TfAvailTests::SpeedButton1Click()
{
    QDialog::reject();
}

void TfAvailTests::reject()
{
    // Only the cancel button ends the window with Cancel; closing it from outside counts as that too.
    if (!pnlWaitPlease->isVisible())
        SpeedButton1Click();
}
