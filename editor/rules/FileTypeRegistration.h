#pragma once

#include <QString>

namespace editor {

// The ".tst" file type in the freedesktop form: a shared-mime-info package and a desktop entry whose
// default action installs a container and whose action "Установить и редактировать" installs and edits it.

inline constexpr const char* TestMimeType = "application/x-velm-test";
inline constexpr const char* DesktopEntryName = "velm-editor.desktop";

// Where the files go: $XDG_DATA_HOME when it is set, else /usr/local/share for root (system-wide), else the
// user's ~/.local/share.
QString RegistrationDataFolder();

// The Exec line of the entry for the editor at the path, with an extra argument before the file or none,
// as it stands in the file (reserved characters quoted and escaped, "%%" for a percent sign, %f for the file).
// Raises VelmError for a path that a desktop entry cannot hold (a line break).
QString DesktopExecLine(const QString& editorPath, const QString& option);

// Writes both files under the folder and runs update-mime-database and update-desktop-database where they
// are installed. Raises VelmError naming a file that cannot be written.
void RegisterFileType(const QString& editorPath, const QString& dataFolder);

} // namespace editor
