#pragma once

#include <QValidator>

// Refuses, where it is typed, any character that code page 1251 cannot hold, so nothing is dropped later.
class TCp1251Validator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
