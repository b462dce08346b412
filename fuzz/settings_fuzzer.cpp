// The settings files over any bytes: Tests.ini as both programs load it, Install.ini as the store reads it.

#include "FuzzSupport.h"
#include "InstallSettings.h"
#include "Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzStore();
    WriteFuzzFile(QStringLiteral("Tests.ini"), data, size);
    TOptions options;
    LoadOptions(options);
    WriteFuzzFile(QStringLiteral("Install.ini"), data, size);
    Install::Reload();
    Install::ArchivePassword();
    Install::OpenAccessWord();
    Install::TestSupportAddress();
    Install::EditorSupportAddress();
    Install::HiddenCues();
    return 0;
}
