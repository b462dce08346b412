#include "SinonimsFormUnit.h"

#include "Cp1251Validator.h"
#include "HelpWindow.h"
#include "QuestionRules.h"
#include "VelmApplication.h"
#include "WindowKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace editor {

namespace {

QLineEdit* cell(const QTableWidget* grid, int row)
{
    return static_cast<QLineEdit*>(grid->cellWidget(row, 0));
}

} // namespace

TfSinonims::TfSinonims(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      sgSinonims(new QTableWidget(SynonymRowCount, 1, this)),
      btnOK(new QPushButton(QStringLiteral("OK (Enter)"), this)),
      btnCancel(new QPushButton(QStringLiteral("Отмена (Esc)"), this)), btnHelp(new QPushButton(this))
{
    setObjectName(QStringLiteral("fSinonims"));
    setWindowTitle(QStringLiteral("Ответы - синонимы"));
    setFixedSize(339, 159);

    sgSinonims->setObjectName(QStringLiteral("sgSinonims"));
    sgSinonims->setGeometry(0, 0, 339, 121);
    sgSinonims->horizontalHeader()->hide();
    sgSinonims->verticalHeader()->hide();
    sgSinonims->setColumnWidth(0, 318);
    sgSinonims->verticalHeader()->setMinimumSectionSize(1);
    sgSinonims->verticalHeader()->setDefaultSectionSize(15);
    sgSinonims->setShowGrid(true);
    sgSinonims->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from cell to cell through the cells' own editors (the window's keys).
    sgSinonims->setTabKeyNavigation(false);
    QFont cellFont = font();
    cellFont.setPixelSize(11);
    for (int row = 0; row < SynonymRowCount; ++row) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("Cell") + QString::number(row));
        edit->setFrame(false);
        edit->setFont(cellFont);
        edit->setTextMargins(2, 0, 0, 0);
        edit->setValidator(new TCp1251Validator(edit));
        sgSinonims->setCellWidget(row, 0, edit);
        ConnectGuarded(edit, &QLineEdit::cursorPositionChanged, this,
                       [this, row] { sgSinonims->scrollTo(sgSinonims->model()->index(row, 0)); });
    }
    ConnectGuarded(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (int row = 0; now && row < SynonymRowCount; ++row)
            if (cell(sgSinonims, row) == now) {
                sgSinonims->setCurrentCell(row, 0);
                sgSinonims->scrollTo(sgSinonims->model()->index(row, 0));
                break;
            }
    });

    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("?"));
    QFont helpFont = btnHelp->font();
    helpFont.setBold(true);
    btnHelp->setFont(helpFont);
    btnOK->setGeometry(339 - 35 - 108 - 110 - 6, 125, 110, 29);
    btnCancel->setGeometry(339 - 35 - 108 - 4, 125, 108, 29);
    btnHelp->setGeometry(339 - 35 - 2, 125, 35, 29);
    for (QPushButton* b : {btnOK, btnCancel, btnHelp}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    ConnectGuarded(btnOK, &QPushButton::clicked, this, &TfSinonims::btnOKClick);
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, &TfSinonims::btnCancelClick);
    ConnectGuarded(btnHelp, &QPushButton::clicked, this, &TfSinonims::btnHelpClick);

    HandleWindowKeys(this, GuardedKeys([this](const QKeyEvent& key) {
                         switch (key.key()) {
                         case Qt::Key_Escape:
                             btnCancelClick();
                             return true;
                         case Qt::Key_Return:
                         case Qt::Key_Enter:
                             btnOKClick();
                             return true;
                         case Qt::Key_F1:
                             btnHelpClick();
                             return true;
                         case Qt::Key_Tab:
                             // On to the next cell; from the last one Tab leaves the grid.
                             for (int row = 0; row + 1 < SynonymRowCount; ++row)
                                 if (cell(sgSinonims, row)->hasFocus()) {
                                     cell(sgSinonims, row + 1)->setFocus(Qt::TabFocusReason);
                                     return true;
                                 }
                             return false;
                         default:
                             return false;
                         }
                     }));
}

void TfSinonims::LoadSynonyms(const AnsiString& text)
{
    const QList<AnsiString> rows = SynonymRows(text);
    for (int row = 0; row < SynonymRowCount; ++row) {
        cell(sgSinonims, row)->setText(FromCp1251(rows.at(row)));
        cell(sgSinonims, row)->setCursorPosition(0);
    }
    sgSinonims->scrollToTop();
}

bool TfSinonims::EditSynonyms()
{
    cell(sgSinonims, 0)->setFocus();
    return exec() == QDialog::Accepted;
}

AnsiString TfSinonims::JoinSynonyms() const
{
    QList<AnsiString> rows;
    rows.reserve(SynonymRowCount);
    for (int row = 0; row < SynonymRowCount; ++row)
        rows.append(ToCp1251(cell(sgSinonims, row)->text()));
    return JoinSynonymRows(rows);
}

void TfSinonims::btnOKClick()
{
    accept();
}

void TfSinonims::btnCancelClick()
{
    reject();
}

void TfSinonims::btnHelpClick()
{
    ShowHelpTopic(this, QStringLiteral("100"));
}

} // namespace editor
