#pragma once

#include <QString>

namespace editor {

// The texts and decisions of the options dialog, free of its controls.

// 125 gives "2 мин.5 сек.", 120 "2 мин.", 45 "45 сек."; empty for 0.
QString TimeLimitText(int seconds);

// 500 gives "500 баллов.".
QString BonusSystemText(int points);

// What OK does with the access password.
enum class TPasswordOutcome
{
    Keep,     // nothing asked for, nothing stored
    Mismatch, // the two new texts differ: told, the old password stays
    Store,    // a new password is stored
    AskEmpty  // an empty new password after a change: asked whether to open access
};

TPasswordOutcome DecidePasswordChange(bool newFieldsEnabled, const QString& newPass, const QString& repeat,
                                      bool passwordTouched);

} // namespace editor
