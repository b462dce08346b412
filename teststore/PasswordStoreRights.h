#pragma once

#include <QString>

// Who may change the access password on this machine. The store is a file of the machine-wide settings
// folder; the installation (as root) gives its folder and file to the teachers' group, so a teacher can
// change the password and an examinee can neither change nor remove it.

// The file of the machine-wide store (…/SoftZaxo/Qorvent.conf), under the folder the environment names
// (Install::MachineSettingsEnv) or the system's.
QString AccessPasswordStoreFile();

// Gives the store's folder (setgid, so the files written there keep the group) and file to the group, with
// read and write rights for the group alone (folder 2770, file 0660); an empty group leaves root alone with the
// right to write and everyone the right to read (2755, 0644). A link, a hard-linked file or anything but a plain
// file or folder in their place is refused, never followed. Raises VelmError naming the group or the file.
void GrantAccessPasswordStore(const QString& groupName);
