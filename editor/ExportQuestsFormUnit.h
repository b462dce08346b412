#pragma once

#include "TestMerge.h"
#include "TestModel.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QShowEvent;

// Registers the pictures of the merge and question choice windows kept in this library's resources.
void InitMergeResources();

namespace editor {

// The question choice window of the merge: the questions of one test that the merge does not hold yet, to be
// copied or moved into the new test. It changes nothing on disk.
class TfExportQuests : public QDialog
{
    Q_OBJECT

public:
    // isQuestionChosen tells, for a question index, whether the merge window holds it already.
    TfExportQuests(QWidget* owner, std::function<bool(int index)> isQuestionChosen);

    // Takes a copy of the test and lists its questions not chosen yet.
    void SetTest(const TTest& test);
    // Modal; true when closed with OK and at least one row selected.
    bool Execute();

    // The selected rows in list order, each with the export mode.
    QList<TChosenQuestion> ChosenQuestions() const;
    // 0 copy, 1 move.
    int ExportMode() const;

    void btnOkClick();
    void btnCancelClick();
    void lvQuestionsDblClick();
    void N1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FormKeyDown(int key);

    std::function<bool(int)> m_isQuestionChosen;
    TTest m_test;

    QLabel* lbHint;
    QListWidget* lvQuestions;
    QButtonGroup* rgExportParams;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QMenu* m_popup;
};

} // namespace editor
