#include "OptionsRules.h"

namespace editor {

QString TimeLimitText(int seconds)
{
    QString text;
    if (seconds / 60 > 0)
        text += QString::number(seconds / 60) + QStringLiteral(" мин.");
    if (seconds % 60 > 0)
        text += QString::number(seconds % 60) + QStringLiteral(" сек.");
    return text;
}

QString BonusSystemText(int points)
{
    return QString::number(points) + QStringLiteral(" баллов.");
}

TPasswordOutcome DecidePasswordChange(bool newFieldsEnabled, const QString& newPass, const QString& repeat,
                                      bool passwordTouched)
{
    if (!newFieldsEnabled)
        return TPasswordOutcome::Keep;
    if (newPass != repeat)
        return TPasswordOutcome::Mismatch;
    if (!newPass.isEmpty())
        return TPasswordOutcome::Store;
    return passwordTouched ? TPasswordOutcome::AskEmpty : TPasswordOutcome::Keep;
}

} // namespace editor
