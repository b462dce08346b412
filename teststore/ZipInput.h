#pragma once

#include "Cp1251.h"

#include <QByteArray>
#include <QString>

// One file of a new archive: the bytes of FilePath, or Data when FilePath is empty.
struct TZipInput
{
    AnsiString EntryName; // 1251 bytes, a bare name
    QString FilePath;
    QByteArray Data;
};
