#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

class QIODevice;

// The lock a save keeps on its file after the rename, for a writer that renames the file once more itself (a
// temporary container that later takes its place): while it is held, RemoveAbandonedFiles leaves the file alone.
class TSaveLock
{
public:
    TSaveLock() = default;
    explicit TSaveLock(int fd) : m_fd(fd) {}
    ~TSaveLock() { Release(); }
    TSaveLock(TSaveLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TSaveLock& operator=(TSaveLock&& other) noexcept;
    TSaveLock(const TSaveLock&) = delete;
    TSaveLock& operator=(const TSaveLock&) = delete;

    void Release();

private:
    int m_fd = -1;
};

// Writes a file through a temporary file beside it and renames it into place, so the old file stays
// whole until the new one is complete. The new file keeps the old one's mode, and its owner and group where the
// saver may give them (the group when the saver is in it, the owner too as root). A file the user made read-only is not
// replaced, and a symbolic link at the path is never written through (the save is refused; the link and its target
// stay). Raises VelmError naming the file on any failure; no temporary file is left behind. The writer returns false
// when a write came up short (QIODevice::write returned less than it was given). The temporary file is locked from its
// creation until it is renamed (or, with keep, until keep is released), so that a program killed meanwhile leaves a
// file RemoveAbandonedFiles knows it may take.
void SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, TSaveLock* keep = nullptr);
void SaveFileAtomically(const QString& path, const QByteArray& content);

// The checks SaveFileAtomically makes before it writes: raises VelmError, with the same message, when the path
// holds a symbolic link, something other than a file, or a read-only file. For writers that rename their own
// complete file into place.
void CheckReplaceable(const QString& path);

// Whether the name is one SaveFileAtomically gives its temporary files.
bool IsSaveTemporaryName(const QByteArray& name);

// Removes the entries of the folder that isLeftover accepts and that no living program is writing: regular
// files of this user whose lock is free. Nothing is followed through a link: a link, a folder or anything else
// of such a name stays. An empty file made in the last minute stays too, as its writer may not have locked it
// yet. The folder is listed once; nothing is reported, a file that cannot be removed stays.
void RemoveAbandonedFiles(const QString& folder, const std::function<bool(const QByteArray& name)>& isLeftover);
