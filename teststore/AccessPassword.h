#pragma once

#include "Cp1251.h"

// The editor's access password, kept once per machine as a salted Argon2id digest (value "Pass" of the
// machine-wide settings "SoftZaxo/Qorvent"). Install::MachineSettingsEnv redirects the machine-wide folder.

// The stored value, or an empty text when there is none. The store is read without following a link; when it is
// there but cannot be the store (a link, not a plain file, no right to read it: a user outside the teachers'
// group), the value is empty and problem, when given, gets a message that names the file (else it is emptied).
AnsiString ReadAccessPassword(QString* problem = nullptr);

// Stores the digest of the password under a new salt and returns the stored text; an empty password stores
// OpenAccessWord instead. The store is replaced through a new file renamed into place, never written through a
// link. Raises VelmError naming the store when it cannot be written; it then keeps the value it had.
AnsiString StoreAccessPassword(const AnsiString& password);

// Whether the typed text (compared byte for byte, letter case included) is the password of the stored
// value; false for an empty value or one that is no digest.
bool CheckAccessPassword(const AnsiString& typed, const AnsiString& stored);

// Whether the stored value is that of OpenAccessWord: the editor is open to everyone.
bool IsOpenAccess(const AnsiString& stored);

// The word that stands for an unprotected editor.
AnsiString OpenAccessWord();
