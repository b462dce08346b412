#pragma once

#include "TestModel.h"
#include "ToolCommands.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What one run of the tool gave.
struct ToolRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// A fresh program folder with the tool's store started in it.
class ToolTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The tool's commands in this process.
    static ToolRun run(const QStringList& arguments);

    // A folder under the program folder holding test.json and the files given; returns its path.
    QString makeTestFolder(const QString& name, const QByteArray& json, const QMap<QString, QByteArray>& files = {});

    std::optional<TToolStore> m_store;
};

// A test in every kind: keyed synonyms, negative values, no time limit, Cyrillic; pictures as bare names.
TTest KindsTest();

// The bare picture name of each question and the bytes of its file (empty for none), in question order.
QList<QPair<QString, QByteArray>> PicturesOf(const TTest& test);

// The test with every Picture cut to its bare name, for comparing tests unpacked in different folders.
TTest WithBarePictures(TTest test);

void PrintTo(const TTest& test, std::ostream* os);

// Unicode texts in failure messages, not their code units.
void PrintTo(const QString& text, std::ostream* os);
