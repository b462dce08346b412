#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

constexpr const char* kCodec = "windows-1251";

// 1251 is one byte per character: both directions go through tables worked out once through the codec,
// since building a codec for every text was the cost of every conversion.
struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    // Byte of each UTF-16 unit plus one; 0 where 1251 has no byte for it.
    std::array<quint16, 65536> toByte{};
};

// All 256 bytes through one decoder and one encoder: every program start pays for this.
Tables makeTables()
{
    Tables made;
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    QStringDecoder decoder(kCodec);
    const QString decoded = decoder.decode(all);
    for (int b = 0; b < 256; ++b) {
        if (decoded.size() == 256) {
            made.toUnicode[b] = decoded.at(b).unicode();
        } else {
            // Some byte did not become one character: each goes alone.
            QStringDecoder one(kCodec);
            const QString text = one.decode(QByteArray(1, static_cast<char>(b)));
            made.toUnicode[b] = text.size() == 1 ? text.at(0).unicode() : u'\uFFFD';
        }
    }
    // A character maps back only when it encodes to the byte it came from (the one that decoded to no character
    // is left out, so that each stands at its byte).
    QString characters;
    for (int b = 0; b < 256; ++b)
        characters += made.toUnicode[b] == u'\uFFFD' ? QChar(u'?') : QChar(made.toUnicode[b]);
    QStringEncoder encoder(kCodec);
    const QByteArray encoded = encoder.encode(characters);
    for (int b = 0; b < 256; ++b) {
        const char16_t c = made.toUnicode[b];
        if (c == u'\uFFFD')
            continue;
        bool back = false;
        if (encoded.size() == 256) {
            back = static_cast<unsigned char>(encoded.at(b)) == b;
        } else {
            QStringEncoder one(kCodec);
            const QByteArray bytes = one.encode(QStringView(&c, 1));
            back = !one.hasError() && bytes.size() == 1 && static_cast<unsigned char>(bytes.at(0)) == b;
        }
        if (back)
            made.toByte[c] = static_cast<quint16>(b + 1);
    }
    return made;
}

const Tables& tables()
{
    static const Tables t = makeTables();
    return t;
}

// Upper-casing per byte, worked out once.
const std::array<char, 256>& upperTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            t[b] = byte;
            const QString one = FromCp1251(QByteArray(1, byte));
            if (one.size() != 1)
                continue;
            const QString upper = one.toUpper();
            if (upper.size() != 1 || !FitsCp1251(upper))
                continue;
            const QByteArray back = ToCp1251(upper);
            if (back.size() == 1)
                t[b] = back.at(0);
        }
        return t;
    }();
    return table;
}

} // namespace

QString FromCp1251(const AnsiString& bytes)
{
    const auto& toUnicode = tables().toUnicode;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    const char* in = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(toUnicode[static_cast<unsigned char>(in[i])]);
    return text;
}

AnsiString ToCp1251(const QString& text)
{
    const auto& toByte = tables().toByte;
    AnsiString bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 b = toByte[in[i].unicode()];
        // A character with no 1251 byte becomes "?".
        out[i] = b ? static_cast<char>(b - 1) : '?';
    }
    return bytes;
}

bool Cp1251Byte(QChar c, char& byte)
{
    const quint16 b = tables().toByte[c.unicode()];
    if (!b)
        return false;
    byte = static_cast<char>(b - 1);
    return true;
}

bool FitsCp1251(const QString& text)
{
    return FirstCharOutsideCp1251(text).isNull();
}

QString KeptInCp1251(const QString& text, bool* refused)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (char byte; c == QChar::LineSeparator || c == QChar::ParagraphSeparator || Cp1251Byte(c, byte))
            kept += c;
        else
            *refused = true;
    }
    return kept;
}

QChar FirstCharOutsideCp1251(const QString& text)
{
    const auto& toByte = tables().toByte;
    for (const QChar c : text)
        if (!toByte[c.unicode()])
            return c;
    return QChar();
}

AnsiString UpperCase1251(const AnsiString& bytes)
{
    const auto& table = upperTable();
    AnsiString out(bytes.size(), Qt::Uninitialized);
    const char* const s = bytes.constData();
    char* const d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = table[static_cast<unsigned char>(s[i])];
    return out;
}

char UpperCase1251(char byte)
{
    return upperTable()[static_cast<unsigned char>(byte)];
}
