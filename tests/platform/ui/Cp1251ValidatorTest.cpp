#include "Cp1251Validator.h"

#include <gtest/gtest.h>

TEST(Cp1251Validator, KeepsWhatFitsAndTellsWhatItLeftOut)
{
    struct Case
    {
        QString input;
        int pos;
        QString kept;
        int keptPos;
        QString refused;
    };
    const Case cases[] = {
        {QStringLiteral("Иванов №1 «9Б» €"), 3, QStringLiteral("Иванов №1 «9Б» €"), 3, QString()},
        {QStringLiteral("Ли 李 Вэй"), 4, QStringLiteral("Ли  Вэй"), 3, QStringLiteral("李")},
        {QStringLiteral("a😀b☺"), 5, QStringLiteral("ab"), 2, QStringLiteral("😀☺")}, // a pair goes whole
        {QStringLiteral("李"), 1, QString(), 0, QStringLiteral("李")},
    };
    for (const Case& c : cases) {
        TCp1251Validator validator;
        QStringList told;
        QObject::connect(&validator, &TCp1251Validator::Refused, [&told](const QString& chars) { told << chars; });
        QString input = c.input;
        int pos = c.pos;
        EXPECT_EQ(validator.validate(input, pos), QValidator::Acceptable);
        EXPECT_EQ(input.toStdString(), c.kept.toStdString());
        EXPECT_EQ(pos, c.keptPos) << c.input.toStdString();
        EXPECT_EQ(told, c.refused.isEmpty() ? QStringList() : QStringList{c.refused}) << c.input.toStdString();
    }
}
