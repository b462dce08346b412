#pragma once

#include "Cp1251.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class QWidget;

// A fresh program folder for each test, with the message boxes scripted and recorded.
class ProgramFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString programFolder() const;
    QString pathInProgramFolder(const QString& name) const;

    QTemporaryDir m_folder;
};

// Bytes of a file, or an empty array when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// 1251 bytes from a UTF-8 literal, for readable test tables.
AnsiString Cp(const char* utf8);

// Types a text into a widget one character at a time (QTest::keyClicks cannot send Cyrillic).
void TypeText(QWidget* widget, const QString& text);

// While it lives, no file of this process can grow beyond the given size: writes fail as on a full disk.
class DiskFullGuard
{
public:
    explicit DiskFullGuard(qint64 bytesAllowed);
    ~DiskFullGuard();
    DiskFullGuard(const DiskFullGuard&) = delete;
    DiskFullGuard& operator=(const DiskFullGuard&) = delete;

private:
    qint64 m_oldSoft;
    qint64 m_oldHard;
};

// A file of the test data folder.
QString TestDataPath(const QString& name);
