#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtEndian>

// What the EMF and WMF readers share: little-endian fields, the pixel size rule and the reasons they give.
// The readers check a field's place before they read it.

inline quint16 LeU16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

inline qint16 LeI16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint16>(bytes.constData() + at);
}

inline quint32 LeU32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline qint32 LeI32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

inline constexpr double ScreenDpi = 96.0;

// The pixel size for a picture of the given size, its longer side brought down to MaxMetafileSide.
QSize CappedPixelSize(double width, double height);

QString DamagedMetafileReason();
QString CutShortMetafileReason();
QString MetafileWithoutSizeReason();
