// The editor: the teacher's catalogue of tests, guarded by the access password.

#include "EditorStartup.h"
#include "EditorWindows.h"
#include "ExeptionFormUnit.h"
#include "StoreStartup.h"
#include "TestStore.h"
#include "VelmApplication.h"

#include <QTranslator>

int main(int argc, char** argv)
{
    TVelmApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Editor"));
    // The file dialogs are Qt's own: their texts in Russian, as every other text of the program.
    const auto qtTexts = editor::InstallQtTexts();
    SetProgramKind(TProgramKind::Editor);
    if (!StartTestStore())
        return 1;
    SetHaltCleanup([] { TestStoreShutdown(); });

    const int result = editor::RunEditor(QApplication::arguments().mid(1), editor::EditorWindows());
    TestStoreShutdown();
    return result;
}
