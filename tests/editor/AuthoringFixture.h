#pragma once

#include "TestModel.h"

#include "ModalDriver.h"
#include "TestSupport.h"

#include <QWidget>

// A program folder, scripted boxes, file dialogs and help, and a driver for the modal windows.
class AuthoringTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    static T* child(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A picture file in the program folder: a BMP of the size, or bytes that no loader reads.
    QString writePicture(const QString& name, QSize size);
    QString writeBrokenPicture(const QString& name);

    static TTestQuestion question(const char* text, quint8 kind, QList<std::pair<const char*, int>> answers,
                                  qint16 priority = 1, qint32 timeLimit = -1);

    ModalDriver m_driver;
};
