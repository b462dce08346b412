// The editor's dialogs under a window manager: each stays above its owner and asks for no minimise or
// maximise button; where the window manager offers them anyway, a dialog minimised or maximised comes back.

#include "AboutFormUnit.h"
#include "ExportQuestsFormUnit.h"
#include "InitPassFormUnit.h"
#include "KeepOnScreen.h"
#include "MainFormUnit.h"
#include "MergeFormUnit.h"
#include "NewQuestDialogFormUnit.h"
#include "NewTestCaptionForm.h"
#include "OptionsFormUnit.h"
#include "SinonimsFormUnit.h"
#include "StatistFormUnit.h"
#include "TestDialogFormUnit.h"

#include "EditorFixture.h"
#include "RealWindows.h"

#include <QMainWindow>

#include <functional>
#include <memory>

using namespace editor;

namespace {

class EditorWindowFlagsTest : public EditorTest
{};

struct DialogRow
{
    const char* name;
    std::function<QWidget*(QWidget* owner)> make;
    bool fixedSize; // a dialog border: the window manager then offers no maximise either
};

} // namespace

TEST_F(EditorWindowFlagsTest, EveryDialogStaysAboveItsOwnerAndAsksForNoMinimiseOrMaximise)
{
    QMainWindow owner;
    owner.setObjectName(QStringLiteral("owner"));
    const DialogRow rows[] = {
        {"fPassDialog", [](QWidget* o) { return new TfPassDialog(o); }, true},
        {"fOptions", [](QWidget* o) { return new TfOptions(o); }, true},
        {"fSinonims", [](QWidget* o) { return new TfSinonims(o); }, true},
        {"fNewTestCaption", [](QWidget* o) { return new TfNewTestCaption(o); }, false},
        {"fNewQuestDialog", [](QWidget* o) { return new TfNewQuestDialog(o); }, false},
        {"fTestDialog", [](QWidget* o) { return new TfTestDialog(o); }, false},
        {"fStatistic", [](QWidget* o) { return new TfStatistic(o); }, false},
        {"fMerge", [this](QWidget* o) { return new TfMerge(o, {}, testsFolder(), {}); }, false},
        {"fExportQuests", [](QWidget* o) { return new TfExportQuests(o, [](int) { return false; }); }, false},
        {"fAbout", [](QWidget* o) { return new TfAbout(o); }, false},
    };
    for (const DialogRow& row : rows) {
        std::unique_ptr<QWidget> dialog(row.make(&owner));
        EXPECT_EQ(dialog->objectName().toStdString(), row.name);
        ExpectOwnedAndNotMinimisable(dialog.get(), &owner);
        if (row.fixedSize) {
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << row.name;
        }
    }
}

// openbox offers minimise on every dialog and maximise on every resizable one, whatever the dialog asks for:
// the keeper undoes what the window did not offer (at the next turn of the event loop), and leaves the
// catalogue its maximise.
TEST_F(EditorWindowFlagsTest, WhatTheWindowManagerDoesAnywayIsUndone)
{
    TKeepOnScreen keep(nullptr);
    QMainWindow catalogue;
    catalogue.show();
    TfNewQuestDialog dialog(&catalogue);
    dialog.show();
    const auto stateAfter = [](QWidget& window, Qt::WindowStates state) {
        window.setWindowState(state);
        QApplication::processEvents();
        return window.windowState();
    };

    EXPECT_EQ(stateAfter(dialog, Qt::WindowMaximized), Qt::WindowNoState);
    EXPECT_EQ(stateAfter(dialog, Qt::WindowMinimized), Qt::WindowNoState);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(stateAfter(catalogue, Qt::WindowMaximized), Qt::WindowMaximized);
    EXPECT_EQ(stateAfter(catalogue, Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowMaximized);
}
