#pragma once

#include <QString>

// The folder of the running executable, with a trailing "/", or the folder a test put in its place.
QString ProgramFolder();

// Points ProgramFolder at another folder (tests, tools); an empty folder restores the executable's.
void SetProgramFolder(const QString& folder);

// The user's configuration folder of the suite, without a trailing "/" (the old "Windows folder").
QString WindowsFolder();

// This process's own working folder, with a trailing "/": a sub-folder of WorkingFolderRoot, made on first use
// and reused; folders that processes of this user left when they died are removed then. Every step is checked
// without following a link: the root and the sub-folder must be this user's and closed to others (mode 0700).
// When that root is taken (someone else made it first, or it is open to others, a link or a file), the root is
// "_$Zaxo/" in the user's private runtime folder (XDG_RUNTIME_DIR), else a folder "_$Zaxo-<uid>-XXXXXX" of the
// temporary folder that the user made and finds again. Raises VelmError with a readable message that names the
// usual root when no such folder can be made.
QString ProcessWorkingFolder();

// Removes this process's working folder when it is empty; the next ProcessWorkingFolder makes a new one.
void ReleaseProcessWorkingFolder();

// The user's parent of the working folders: the temporary folder followed by "_$Zaxo-<uid>/". The temporary folder
// is the system's (TMPDIR), or /tmp or /var/tmp when that one is missing, relative, not nameable in code page
// 1251 or open to others without the sticky bit. Raises VelmError when none will do.
QString WorkingFolderRoot();

// Adds the trailing "/" that folder paths carry.
QString WithTrailingSlash(const QString& folder);
