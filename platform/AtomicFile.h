#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writes a file through a temporary file beside it and renames it into place, so the old file stays
// whole until the new one is complete. A file the user made read-only is not replaced, and a symbolic link at
// the path is never written through (the save is refused; the link and its target stay). Raises VelmError
// naming the file on any failure; no temporary file is left behind.
// The writer returns false when a write came up short (QIODevice::write returned less than it was given).
void SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);
void SaveFileAtomically(const QString& path, const QByteArray& content);

// The checks SaveFileAtomically makes before it writes: raises VelmError, with the same message, when the path
// holds a symbolic link, something other than a file, or a read-only file. For writers that rename their own
// complete file into place.
void CheckReplaceable(const QString& path);
