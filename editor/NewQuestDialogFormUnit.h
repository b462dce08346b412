#pragma once

#include "QuestionDialogBase.h"
#include "TestModel.h"

namespace editor {

// The dialog in which one new question is composed before the test editor window appends it.
class TfNewQuestDialog : public TQuestionDialogBase
{
    Q_OBJECT

public:
    explicit TfNewQuestDialog(QWidget* parent = nullptr);

    // Fills the controls from NewQuestion and shows the dialog modally; when the user saved, reads the
    // controls back into NewQuestion and returns true. A cancelled dialog leaves NewQuestion as handed in,
    // but for its Picture, which always follows the dialog's current picture.
    bool EditNewQuestion();

    void btnSaveClick() override;
    void btnCancelClick() override;
    void imgQuestClick() override;
    void btnDelBmpClick() override;

    TTestQuestion NewQuestion;

    // The folder in which the picture dialog of every new question dialog of this run starts.
    static QString& LastPictureFolder();

protected:
    bool FormKeyDown(const QKeyEvent& key) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
};

} // namespace editor
