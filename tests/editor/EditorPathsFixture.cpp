/*
 * Runs the catalogue window without blocking and gives tests helpers to drive and read its list.
 * open() has to come first, because the list helpers go through m_window. Steps queued with on()
 * are played by the driver while press() is held up by a modal window, and TearDown fails a test
 * that leaves a step unplayed.
 */
#include "EditorPathsFixture.h"

#include "EditorWindows.h"
#include "MessageBox.h"

#include <QCoreApplication>
#include <QTest>

void EditorPathsFixture::TearDown()
{
    EXPECT_TRUE(m_driver.finished()) << "steps left for a window that never came";
    if (m_window) {
        // The answer is scripted before close(), in case closing shows a box. The window goes
        // before the base TearDown shuts down the store.
        MessageScript::answer(MsgOk);
        m_window->close();
        m_window.reset();
    }
    EditorTest::TearDown();
}

editor::TfMain& EditorPathsFixture::open()
{
    m_window = std::make_unique<editor::TfMain>(&m_commandLine, editor::EditorWindows());
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    // The show work finishes while events are processed, so a test gets the window only after
    // that.
    while (!m_window->ShowDone())
        QCoreApplication::processEvents();
    return *m_window;
}

QTreeWidget* EditorPathsFixture::list() const
{
    return m_window->findChild<QTreeWidget*>(QStringLiteral("lbTests"));
}

void EditorPathsFixture::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QApplication::setActiveWindow(m_window.get());
    QTest::keyClick(list(), key, modifiers);
}

void EditorPathsFixture::select(int row)
{
    list()->setCurrentItem(list()->topLevelItem(row));
    QCoreApplication::processEvents();
}

QStringList EditorPathsFixture::captions() const
{
    QStringList result;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        result << list()->topLevelItem(i)->text(0);
    return result;
}

QStringList EditorPathsFixture::messages()
{
    QStringList texts;
    for (const auto& shown : MessageScript::shown())
        texts << shown.text;
    return texts;
}

TTest EditorPathsFixture::sampleWith(const char* caption, std::initializer_list<const char*> questions, int withPicture,
                                     const QString& picture)
{
    TTest test;
    test.Caption = Cp(caption);
    test.Description = Cp("пример");
    int n = 0;
    for (const char* text : questions) {
        TTestQuestion q;
        q.Question = Cp(text);
        q.Answers = {{Cp("Верно"), 5}, {Cp("Неверно"), 0}};
        // Counting starts at 0: withPicture 1 marks the second question, and -1 never matches.
        if (n++ == withPicture)
            q.Picture = ToCp1251(picture);
        test.Questions.append(q);
    }
    return test;
}
