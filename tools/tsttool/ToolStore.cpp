#include "ToolStore.h"

#include "Container.h"
#include "Folders.h"
#include "SharedZip.h"
#include "TextUtils.h"
#include "VelmError.h"

TToolStore::TToolStore(Folder folder) : m_workingFolder(folder == WithWorkingFolder)
{
    if (SharedZip())
        return;
    CreateSharedZip();
    try {
        if (m_workingFolder)
            WorkingFolderPath();
    } catch (...) {
        FreeSharedZip();
        throw;
    }
    m_started = true;
}

TToolStore::~TToolStore()
{
    if (!m_started)
        return;
    FreeSharedZip();
    if (!m_workingFolder)
        return;
    try {
        ClearFolder(WorkingFolderPath());
    } catch (const VelmError&) {
        // The folder went and cannot be made again: there is nothing left to clear.
    }
    ReleaseProcessWorkingFolder();
}
