#pragma once

#include "QuestionRules.h"
#include "TestModel.h"

#include <QList>
#include <QScrollArea>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace editor {

// The editor's answer list: one row per answer variant, a text field, a "..." button that opens the synonym
// editor, and a value track bar from -10 to 10 with its label. Rows are numbered from 1 and their controls
// are named "Label", "Edit", "Button", "TrackBar" and "trLabel" followed by the number.
class TfAnswers : public QScrollArea, public TRowList
{
    Q_OBJECT

public:
    explicit TfAnswers(QWidget* parent);
    ~TfAnswers() override;

    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    // A row at the end; the value is clamped to -10..10.
    void AddRow(const AnsiString& text, qint16 value) override;
    void DeleteLastRow() override;
    void ClearRows();
    // Empty text and 0 for a row number outside 1..RowCount.
    AnsiString RowText(int n) const;
    qint16 RowValue(int n) const;
    void SetSynonymButtons(bool visible);
    // The control after which the rows stand in the window's focus order; the rows are chained on from it.
    void SetTabAnchor(QWidget* before) { m_tabAnchor = before; }
    bool ShowSynonymButtons() const { return m_showSynonymButtons; }

    void LoadAnswers(const TAnswers& answers);
    // The filled rows in order, their texts with collapsed blanks.
    TAnswers ReadAnswers() const;
    QList<TRowEntry> Rows() const;

    // Runs the synonym editor on row n's text.
    void ButtonClick(int n);

private:
    struct TRow
    {
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* button = nullptr;
        QSlider* trackBar = nullptr;
        QLabel* valueLabel = nullptr;
    };
    void resizeHost();

    QWidget* m_host;
    QList<TRow> m_rows;
    bool m_showSynonymButtons = false;
    QWidget* m_tabAnchor = nullptr;
};

} // namespace editor
