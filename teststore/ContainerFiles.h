#pragma once

#include <QString>

// File operations on whole containers of the catalogue.

// The first free name for a container path: the path without its last 4 characters, then 1, 2, 3, ... and
// ".tst" (Физика.tst next to Физика1.tst gives Физика2.tst).
QString UniqueContainerName(const QString& path);

// The name a container gets in the catalogue: ".tst" appended unless its extension in lower case is ".tst"
// (a.zip gives a.zip.tst, A.TST stays).
QString InstallTargetName(const QString& fileName);

// Whether the path names a file inside the folder, under any spelling (symbolic links, "..").
bool LiesInFolder(const QString& path, const QString& folder);

// Whether the two paths name one existing file, under any spelling.
bool SameFile(const QString& a, const QString& b);

// Whether a name typed for a container can only name a file of the catalogue folder itself.
bool IsPlainFileName(const QString& name);

// Copies the file through a temporary file beside the target and a rename, so a good file at the target
// stays whole until the copy is complete. Without replace an existing target is left alone and the result
// is false. Raises VelmError naming the file when the copy fails.
bool CopyContainerFile(const QString& from, const QString& to, bool replace);
