// A handler of an editor window that raises: the error window shows the message, and the signal that ran the
// handler still reaches its other receivers (an exception let through Qt's own code would cut it short).

#include "GuardedClickFixture.h"
#include "NewTestCaptionForm.h"
#include "TestDialogFormUnit.h"

using EditorGuardedHandlersTest = GuardedClickFixture;

TEST_F(EditorGuardedHandlersTest, ARaisingClickInTheNewTestDialogShowsTheErrorWindow)
{
    editor::TfNewTestCaption dialog;
    clickAndExpectTheErrorWindow(dialog, "btnSave"); // no file name: the box it asks raises
    dialog.done(QDialog::Rejected);
}

TEST_F(EditorGuardedHandlersTest, ARaisingClickInTheTestEditorShowsTheErrorWindow)
{
    editor::TfTestDialog dialog;
    clickAndExpectTheErrorWindow(dialog, "btnCancel"); // the close question raises
    dialog.done(QDialog::Rejected);
}
