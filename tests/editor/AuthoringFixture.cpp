/*
 * Prepares and clears up what the authoring tests share, and makes their pictures and questions.
 * Scripted file dialogs and help are switched on after the base set-up and off before the base
 * tear-down, so they cover the whole test body. Tear-down also fails a test whose queued window
 * steps were not all taken.
 */
#include "AuthoringFixture.h"

#include "FileDialog.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"

#include <QImage>
#include <QPainter>

void AuthoringTest::SetUp()
{
    ProgramFolderTest::SetUp();
    FileDialogScript::begin();
    HelpScript::begin();
    // The function gives access to a value that outlives a test, so each test sets it back.
    editor::TfNewQuestDialog::LastPictureFolder() = QStringLiteral("c:\\");
}

void AuthoringTest::TearDown()
{
    EXPECT_TRUE(m_driver.finished()) << "steps left for a window that never came";
    HelpScript::end();
    FileDialogScript::end();
    MessageScript::begin();
    ProgramFolderTest::TearDown();
}

QString AuthoringTest::writePicture(const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkBlue, 3));
    painter.drawEllipse(image.rect().adjusted(4, 4, -4, -4));
    painter.end();
    const QString path = pathInProgramFolder(name);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
}

QString AuthoringTest::writeBrokenPicture(const QString& name)
{
    const QString path = pathInProgramFolder(name);
    // The bytes begin like a BMP but hold no valid header after that.
    WriteFileBytes(path, "BM this is not a picture");
    return path;
}

TTestQuestion AuthoringTest::question(const char* text, quint8 kind, QList<std::pair<const char*, int>> answers,
                                      qint16 priority, qint32 timeLimit)
{
    TTestQuestion q;
    q.Question = Cp(text);
    q.Kind = kind;
    q.Priority = priority;
    q.TimeLimit = timeLimit;
    for (const auto& [answer, value] : answers)
        q.Answers.append({Cp(answer), static_cast<qint16>(value)});
    return q;
}
