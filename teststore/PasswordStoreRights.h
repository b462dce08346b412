#pragma once

#include <QString>

// Who may change the access password on this machine. The store is a file of the machine-wide settings
// folder; the installation (as root) gives its folder and file to the teachers' group, so a teacher can
// change the password and an examinee can neither change nor remove it.

// The file of the machine-wide store (…/SoftZaxo/Qorvent.conf), under the folder the environment names
// (Install::MachineSettingsEnv) or the system's.
QString AccessPasswordStoreFile();

// Gives the store's folder (setgid, so the files written there keep the group) and file to the group, with
// write rights for the group and read rights for everyone; an empty group leaves root alone with the
// right to write. Raises VelmError naming the group or the file when it cannot.
void GrantAccessPasswordStore(const QString& groupName);
