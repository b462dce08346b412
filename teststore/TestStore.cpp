#include "TestStore.h"

#include "Catalogue.h"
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
    try {
        WorkingFolderPath();
    } catch (...) {
        FreeSharedZip();
        throw;
    }
    // What a program killed while it wrote a test left there; one listing of the folder.
    RemoveCatalogueLeftovers(CatalogueFolderPath());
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
    try {
        ClearFolder(WorkingFolderPath());
    } catch (const std::exception&) {
        // The folder went and cannot be made again: there is nothing left to clear.
    }
    ReleaseProcessWorkingFolder();
    GlobalOptions = TOptions();
    loadedOptions() = TOptions();
}
