// The desktop entry of the file-type registration, read by the desktop's own tools: valid by
// desktop-file-validate, and started by GLib (gio launch) with the container, whatever the editor's folder
// is called.

#include "FileTypeRegistration.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class DesktopEntryTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"desktop-file-validate", "gio"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool
                             << " is missing: scripts/install-deps installs desktop-file-utils and "
                                "libglib2.0-bin";
        ASSERT_TRUE(m_root.isValid());
    }

    // A stand-in editor in the folder: it writes the arguments it was started with beside itself.
    QString standInEditor(const QString& folder) const
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Editor");
        WriteFileBytes(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/launched\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.path() + QStringLiteral("/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.path() + QStringLiteral("/config"));
        return env;
    }

    // Starts the entry with the container through GLib; the arguments the stand-in editor was given.
    QString launch(const QString& entry, const QString& container, const QString& editorPath) const
    {
        const QString launched = QFileInfo(editorPath).path() + QStringLiteral("/launched");
        QFile::remove(launched);
        QProcess gio;
        gio.setProcessEnvironment(environment());
        gio.setProcessChannelMode(QProcess::MergedChannels);
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry, container});
        if (!gio.waitForFinished(30000) || gio.exitCode() != 0) {
            ADD_FAILURE() << "gio launch failed: " << gio.readAll().toStdString();
            return {};
        }
        // gio returns once the editor is started; the stand-in writes its arguments a moment later.
        for (int i = 0; i < 200 && !ReadFileBytes(launched).endsWith(QByteArray(container.toUtf8() + '\n')); ++i)
            QThread::msleep(50);
        return QString::fromUtf8(ReadFileBytes(launched));
    }

    QTemporaryDir m_root;
};

TEST_P(DesktopEntryTest, IsValidAndStartsTheEditorWithTheContainer)
{
    const QString editorPath = standInEditor(m_root.path() + u'/' + QString::fromUtf8(GetParam()));
    const QString data = m_root.path() + QStringLiteral("/share");
    editor::RegisterFileType(editorPath, data);
    const QString entry = data + QStringLiteral("/applications/") + QLatin1String(editor::DesktopEntryName);

    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    const QByteArray said = validate.readAll();
    EXPECT_EQ(validate.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said.trimmed(), QByteArray()) << "warnings from desktop-file-validate";

    const QString container = m_root.path() + QStringLiteral("/Физика 1.tst");
    WriteFileBytes(container, "PK");
    EXPECT_EQ(launch(entry, container, editorPath).toStdString(),
              QString(editorPath + u'\n' + container + u'\n').toStdString());

    // gio starts only the default action: the Edit action's command line, as the default of an entry of its own.
    const QString text = QString::fromUtf8(ReadFileBytes(entry));
    const qsizetype action = text.indexOf(QStringLiteral("[Desktop Action Edit]"));
    ASSERT_GE(action, 0);
    const qsizetype exec = text.indexOf(QStringLiteral("\nExec="), action);
    ASSERT_GE(exec, 0);
    const QString editLine = text.mid(exec + 1, text.indexOf(u'\n', exec + 1) - exec - 1);
    const QString editEntry = data + QStringLiteral("/applications/velm-edit-action.desktop");
    WriteFileBytes(editEntry,
                   (QStringLiteral("[Desktop Entry]\nType=Application\nName=Edit\n") + editLine + u'\n').toUtf8());
    EXPECT_EQ(launch(editEntry, container, editorPath).toStdString(),
              QString(editorPath + QStringLiteral("\n-e\n") + container + u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Folders, DesktopEntryTest,
                         ::testing::Values("ВЕЛМ 100% \"новый\"", "50%% готово %f", "$HOME `id` \\ a=b 'x'",
                                           "Тесты ВЕЛМ"));

} // namespace
