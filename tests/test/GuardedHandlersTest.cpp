// A handler of a kiosk window that raises: the error window shows the message, and the signal that ran the
// handler still reaches its other receivers (an exception let through Qt's own code would cut it short).

#include "AvailTestsFormUnit.h"
#include "Container.h"
#include "GuardedClickFixture.h"
#include "LogInFormUnit.h"
#include "MainFormUnit.h"

#include <QDir>
#include <QListWidget>

using namespace kiosk;

using GuardedHandlersTest = GuardedClickFixture;

TEST_F(GuardedHandlersTest, ARaisingClickInTheRunWindowShowsTheErrorWindow)
{
    TfMain run;
    clickAndExpectTheErrorWindow(run, "btnCancel");
    run.done(QDialog::Rejected);
}

TEST_F(GuardedHandlersTest, ARaisingClickInTheLoginShowsTheErrorWindow)
{
    TfLogIn login; // empty name: the click asks for it in a box
    clickAndExpectTheErrorWindow(login, "btnOk");
}

TEST_F(GuardedHandlersTest, ARaisingClickInTheSelectionShowsTheErrorWindow)
{
    TTest t;
    t.Caption = "t";
    PackTest(t, pathInProgramFolder(QStringLiteral("Tests/t.tst")));
    TfAvailTests selection;
    selection.show();
    // Nothing highlighted: the click asks for a test in a box.
    selection.findChild<QListWidget*>(QStringLiteral("lbTests"))->clearSelection();
    clickAndExpectTheErrorWindow(selection, "btnClose");
}
