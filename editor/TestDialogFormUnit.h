#pragma once

#include "QuestionDialogBase.h"
#include "TestEditorView.h"
#include "TestModel.h"

class QListWidget;

namespace editor {

// The test editor window: the question list of one test, one question at a time in the edit controls.
// A question is validated and stored back into EditedTest whenever it is left, before an Add and on Save.
class TfTestDialog : public TQuestionDialogBase, public TestEditorView
{
    Q_OBJECT

public:
    explicit TfTestDialog(QWidget* parent = nullptr);
    ~TfTestDialog() override;

    TTest& EditedTest() override { return m_editedTest; }
    QString Title() const override;
    void SetTitle(const QString& title) override;
    // Fills the list, shows the window modally; true when the teacher saved.
    bool EditTest() override;

    // Writes the edit controls into the question at the index; nothing while no question is current.
    void StoreQuestion(int index);

    void lbQuestionsClick();
    void btnFirstClick();
    void btnBackClick();
    void btnForwardClick();
    void btnLastClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick() override;
    void btnCancelClick() override;
    void imgQuestClick() override;
    void btnDelBmpClick() override;

    int CurrentIndex() const { return m_currentIndex; }
    AnsiString CurrentPicture() const { return m_currentPicture; }
    quint8 LastKind = 0;
    qint16 LastPriority = 0;
    qint32 LastTimeLimit = 0;

protected:
    bool hasQuestion() const override { return m_currentIndex >= 0; }
    bool FormKeyDown(const QKeyEvent& key) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void selectRow(int row);
    // Steps after the store of the selection change: the buttons, then the no-question state or the load.
    void showSelected(int selected);
    void loadQuestion(const TTestQuestion& question);
    void setEditing(bool enabled);

    int m_currentIndex = -1;
    AnsiString m_currentPicture;
    TTest m_editedTest;

    QListWidget* lbQuestions;
    QLabel* imgComp;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnFirst;
    QPushButton* btnBack;
    QPushButton* btnForward;
    QPushButton* btnLast;
};

// Makes the real test editor window for the catalogue window.
TestEditorFactory MakeTestDialog();

} // namespace editor
