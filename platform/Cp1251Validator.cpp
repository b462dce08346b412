#include "Cp1251Validator.h"

#include "Cp1251.h"

QValidator::State TCp1251Validator::validate(QString& input, int&) const
{
    return FitsCp1251(input) ? Acceptable : Invalid;
}
