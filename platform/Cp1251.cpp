#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

constexpr const char* kCodec = "windows-1251";

// Upper-casing per byte, worked out once through the codec.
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
    QStringDecoder decoder(kCodec);
    return decoder.decode(bytes);
}

AnsiString ToCp1251(const QString& text)
{
    QStringEncoder encoder(kCodec);
    AnsiString bytes = encoder.encode(text);
    if (!encoder.hasError() && bytes.size() == text.size())
        return bytes;
    // Some character has no 1251 byte: each such character becomes "?".
    AnsiString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        QStringEncoder one(kCodec);
        const QByteArray b = one.encode(QStringView(&c, 1));
        out += (one.hasError() || b.size() != 1) ? QByteArray("?") : b;
    }
    return out;
}

bool FitsCp1251(const QString& text)
{
    return FirstCharOutsideCp1251(text).isNull();
}

QChar FirstCharOutsideCp1251(const QString& text)
{
    QStringEncoder whole(kCodec);
    const QByteArray bytes = whole.encode(text);
    if (!whole.hasError() && bytes.size() == text.size())
        return QChar();
    for (const QChar c : text) {
        QStringEncoder one(kCodec);
        const QByteArray b = one.encode(QStringView(&c, 1));
        if (one.hasError() || b.size() != 1)
            return c;
    }
    return QChar(u'?');
}

AnsiString UpperCase1251(const AnsiString& bytes)
{
    const auto& table = upperTable();
    AnsiString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table[static_cast<unsigned char>(bytes.at(i))];
    return out;
}

char UpperCase1251(char byte)
{
    return upperTable()[static_cast<unsigned char>(byte)];
}
