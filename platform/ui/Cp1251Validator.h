#pragma once

#include <QValidator>

// Keeps out, where it is typed or pasted, any character that code page 1251 cannot hold, so nothing is
// dropped later; the characters that fit stay. Each refusal is told through Refused, so the field can say
// why a character did not appear.
class TCp1251Validator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;

signals:
    // The characters just left out, in the order they came.
    void Refused(const QString& characters) const;
};
