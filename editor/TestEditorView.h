#pragma once

#include "TestModel.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace editor {

// What the catalogue window needs of the test editor window: the real one is TfTestDialog, tests give a
// stand-in. The caller fills EditedTest (or leaves it empty for a new test), may extend the title, runs
// EditTest and, when it returns true, takes EditedTest back.
class TestEditorView
{
public:
    virtual ~TestEditorView();

    virtual TTest& EditedTest() = 0;
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& title) = 0;
    // Shows the window modally; true when the teacher saved.
    virtual bool EditTest() = 0;
};

// Makes the test editor window for one use, owned by the caller.
using TestEditorFactory = std::function<std::unique_ptr<TestEditorView>(QWidget* owner)>;

} // namespace editor
