#pragma once

#include <QString>

// The folder of the running executable, with a trailing "/", or the folder a test put in its place.
QString ProgramFolder();

// Points ProgramFolder at another folder (tests, tools); an empty folder restores the executable's.
void SetProgramFolder(const QString& folder);

// The user's configuration folder of the suite, without a trailing "/" (the old "Windows folder").
QString WindowsFolder();

// This process's own working folder under the system temporary folder, with a trailing "/".
// Made on first use (mode 0700) and reused; folders left by processes that died are removed then.
QString ProcessWorkingFolder();

// Removes this process's working folder when it is empty; the next ProcessWorkingFolder makes a new one.
void ReleaseProcessWorkingFolder();

// The shared parent of all working folders: the temporary folder followed by "_$Zaxo/".
QString WorkingFolderRoot();

// Adds the trailing "/" that folder paths carry.
QString WithTrailingSlash(const QString& folder);
