#pragma once

#include "Cp1251.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace editor {

// The synonyms of one key, one per line, in a grid of SynonymRowCount one-column rows. Each cell is its own
// line edit, always shown, so that what is typed counts at once, also when Enter closes the window.
class TfSinonims : public QDialog
{
    Q_OBJECT

public:
    explicit TfSinonims(QWidget* parent = nullptr);

    // Spreads the key's synonyms over the rows of a fresh editor.
    void LoadSynonyms(const AnsiString& text);
    // Shows the window modally; true when it was closed with OK.
    bool EditSynonyms();
    // The non-empty rows joined by the synonym separator.
    AnsiString JoinSynonyms() const;

    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

private:
    QTableWidget* sgSinonims;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
};

} // namespace editor
