#pragma once

#include "TestMerge.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QKeyEvent;
class QShowEvent;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {

// What the merge window presets in the new test dialog.
struct TNewTestPresets
{
    QString Title;       // the dialog's window title
    QString FileName;    // the file name box
    QString Caption;     // the caption box
    QString Description; // the description box's text
};

// What the new test dialog gives back when confirmed: its results as typed (the description's lines joined),
// and the description box's text with its lines, to give it back to the dialog when the name is refused.
struct TNewTestAnswer
{
    QString FileName;
    QString Caption;
    QString Description;
    QString DescriptionText;
};

// Runs the new test dialog owned by the given window with the presets; nothing when it was cancelled.
using TNewTestAsker = std::function<std::optional<TNewTestAnswer>(QWidget* owner, const TNewTestPresets& presets)>;

// The merge window: the installed tests on the left, the new test as a tree of tests and questions on the
// right; "Далее" names the new test and writes it, moving questions out of their tests where asked.
class TfMerge : public QDialog
{
    Q_OBJECT

public:
    // rows: the catalogue's rows in its order; catalogueFolder with a trailing "/".
    TfMerge(QWidget* owner, const QList<TCatalogueRow>& rows, const QString& catalogueFolder, TNewTestAsker askNewTest);

    // Modal; true when the new test was written.
    bool Execute();

    // Whether the test being inserted from has question i in the tree already.
    bool IsQuestionChosen(int i) const;
    // Writes the new test from the tree; raises TMergeError. Returns the new container's path.
    QString BuildMergedTest(const QString& fileName, const AnsiString& caption, const AnsiString& description);

    const TMergePlan& Plan() const { return m_plan; }
    // Tests fail the writing at a chosen step here.
    void SetStepHook(TMergeStepHook hook) { m_stepHook = std::move(hook); }

    // The node picture: 0 test, 1 copied question, 2 moved question.
    static int tvResultTestGetImageIndex(const QTreeWidgetItem* node);

    void btnInsertClick();
    void btnDeleteClick();
    void btnNextClick();
    void btnCancelClick();
    void SpeedButton1Click();
    void lvTestsClick();
    void lvTestsDblClick();
    void tvResultTestChange();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FormKeyDown(const QKeyEvent& key);
    bool lvTestsKeyDown(const QKeyEvent& key);
    bool tvResultTestKeyDown(const QKeyEvent& key);
    int selectedRow() const;
    void rebuildTree(int expandRow);
    void setWaiting(bool waiting);
    // Whether the new test may be written under the file name given; told in a box when not.
    bool resultNameAccepted(const QString& fileName);

    QList<TCatalogueRow> m_rows;
    QString m_catalogueFolder;
    TNewTestAsker m_askNewTest;
    TMergeStepHook m_stepHook;
    TMergePlan m_plan;
    int m_currentTestRow = -1; // the test being inserted from: CurrentTestNode

    QListWidget* lvTests;
    QTreeWidget* tvResultTest;
    QToolButton* btnInsert;
    QToolButton* btnDelete;
    QToolButton* SpeedButton1;
    QPushButton* btnNext;
    QPushButton* btnCancel;
    QStatusBar* sbHint;
    QLabel* pnlWait;
};

} // namespace editor
