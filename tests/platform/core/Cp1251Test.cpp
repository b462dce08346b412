#include "Cp1251.h"

#include "TestSupport.h"

#include <QStringDecoder>
#include <QStringEncoder>

TEST(Cp1251, RoundTripsEveryByteThatHasACharacter)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        const QString text = FromCp1251(one);
        ASSERT_EQ(text.size(), 1) << b;
        EXPECT_EQ(ToCp1251(text), one) << b;
    }
}

TEST(Cp1251, KnownLettersDecode)
{
    EXPECT_EQ(FromCp1251("\xC0\xE1\xB8\xA4"), QStringLiteral("Абё¤"));
    EXPECT_EQ(ToCp1251(QStringLiteral("Ёж")), QByteArray("\xA8\xE6"));
}

TEST(Cp1251, CharacterOutsideTheCodePageIsFound)
{
    EXPECT_TRUE(FitsCp1251(QStringLiteral("Привет, мир! №€")));
    EXPECT_FALSE(FitsCp1251(QStringLiteral("日本")));
    EXPECT_EQ(FirstCharOutsideCp1251(QStringLiteral("аб日в")), QChar(0x65E5));
    EXPECT_EQ(ToCp1251(QStringLiteral("а日б")), QByteArray("\xE0?\xE1"));
}

TEST(Cp1251, UpperCasingKeepsTheLength)
{
    struct Case
    {
        const char* utf8;
        const char* upper;
    };
    const Case cases[] = {
        {"москва", "МОСКВА"}, {"ёжик", "ЁЖИК"},
        {"Straße", "STRAßE"}, // ß has no capital in 1251: it stays
        {"їєіґў", "ЇЄІҐЎ"},   {"abc xyz 123", "ABC XYZ 123"},
        {"µ", "µ"},
    };
    for (const Case& c : cases) {
        const AnsiString in = Cp(c.utf8);
        const AnsiString out = UpperCase1251(in);
        EXPECT_EQ(out.size(), in.size()) << c.utf8;
        EXPECT_EQ(out, Cp(c.upper)) << c.utf8;
    }
}

TEST(Cp1251, UpperCasingOfEveryByteStaysOneByte)
{
    AnsiString all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    const AnsiString upper = UpperCase1251(all);
    ASSERT_EQ(upper.size(), 256);
    EXPECT_EQ(UpperCase1251('\xFF'), '\xDF'); // я -> Я
    EXPECT_EQ(UpperCase1251('1'), '1');
}

// The conversion tables must agree with the system's codec on every UTF-16 unit and every byte.
TEST(Cp1251, AgreesWithTheCodecOnEveryCharacter)
{
    for (int u = 0; u < 0x10000; ++u) {
        const QChar c(static_cast<char16_t>(u));
        QStringEncoder encoder("windows-1251");
        const QByteArray expected = encoder.encode(QStringView(&c, 1));
        const bool fits = !encoder.hasError() && expected.size() == 1;
        ASSERT_EQ(FitsCp1251(QString(c)), fits) << u;
        ASSERT_EQ(ToCp1251(QString(c)), fits ? expected : QByteArray("?")) << u;
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    all = all.repeated(3);
    QStringDecoder decoder("windows-1251");
    EXPECT_EQ(FromCp1251(all), decoder.decode(all));
    EXPECT_EQ(FromCp1251(QByteArray()), QString());
}

TEST(Cp1251, KeptInCp1251DropsWhatTheCodePageCannotHoldAndSaysSo)
{
    const struct
    {
        QString text;
        QString kept;
        bool refused;
    } cases[] = {
        {QStringLiteral("Привет, мир!"), QStringLiteral("Привет, мир!"), false},
        {QStringLiteral("а日б"), QStringLiteral("аб"), true},
        {QStringLiteral("a\u2028b"), QStringLiteral("a\u2028b"), false}, // separators stay, as typed line breaks
        {QStringLiteral("😀"), QString(), true},
        {QString(), QString(), false},
    };
    for (const auto& c : cases) {
        bool refused = false;
        EXPECT_EQ(KeptInCp1251(c.text, &refused), c.kept) << c.text.toStdString();
        EXPECT_EQ(refused, c.refused) << c.text.toStdString();
    }
}
