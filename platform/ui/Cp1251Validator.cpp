#include "Cp1251Validator.h"

#include "Cp1251.h"

QValidator::State TCp1251Validator::validate(QString& input, int& pos) const
{
    if (FitsCp1251(input))
        return Acceptable;
    QString kept;
    QString refused;
    kept.reserve(input.size());
    int keptPos = 0;
    // Whole code points: a character beyond the basic plane is two halves that go together.
    for (qsizetype i = 0; i < input.size();) {
        const qsizetype length = input.at(i).isHighSurrogate() && i + 1 < input.size() ? 2 : 1;
        const QString character = input.mid(i, length);
        const bool fits = FitsCp1251(character);
        (fits ? kept : refused) += character;
        if (fits && i < pos)
            keptPos += static_cast<int>(length);
        i += length;
    }
    input = kept;
    pos = keptPos;
    emit Refused(refused);
    return Acceptable;
}
