// The editor: the teacher's catalogue of tests, guarded by the access password.

#include "EditorStartup.h"
#include "ExeptionFormUnit.h"
#include "TestStore.h"
#include "VelmApplication.h"

int main(int argc, char** argv)
{
    TVelmApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Editor"));
    SetProgramKind(TProgramKind::Editor);
    TestStoreStartup();
    SetHaltCleanup([] { TestStoreShutdown(); });

    // The test editor, statistics and merge windows plug in here as they come.
    const editor::TEditorViews views;
    const int result = editor::RunEditor(QApplication::arguments().mid(1), views);
    TestStoreShutdown();
    return result;
}
