#include "TestStore.h"

#include "Container.h"
#include "Folders.h"
#include "Options.h"
#include "SharedZip.h"
#include "TextUtils.h"

#include <exception>

namespace {

// The options as loaded, so the save at the end writes only what this program changed.
TOptions& loadedOptions()
{
    static TOptions options;
    return options;
}

} // namespace

bool TestStoreStartup()
{
    CreateSharedZip();
    WorkingFolderPath();
    const bool found = LoadOptions(GlobalOptions);
    loadedOptions() = GlobalOptions;
    return found;
}

void TestStoreShutdown()
{
    try {
        SaveOptionsAtExit(GlobalOptions, loadedOptions());
    } catch (const std::exception&) {
        // Nobody is left to tell at this point; the values are lost.
    }
    FreeSharedZip();
    ClearFolder(WorkingFolderPath());
    ReleaseProcessWorkingFolder();
    GlobalOptions = TOptions();
    loadedOptions() = TOptions();
}
