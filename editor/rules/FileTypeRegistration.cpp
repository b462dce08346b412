#include "FileTypeRegistration.h"

#include "AtomicFile.h"
#include "VelmError.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace editor {

namespace {

// One argument of an Exec line: quoted, with ", `, $ and \ escaped inside the quotes (so a path with them
// stays one argument), and the backslashes doubled once more as every string value of a desktop entry does.
QString quotedArgument(const QString& argument)
{
    QString inner;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            inner += u'\\';
        inner += c;
    }
    inner.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    inner.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + inner + u'"';
}

void runIfPresent(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    process.waitForFinished(60000);
}

void makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw VelmError(QStringLiteral("Не удалось создать папку %1").arg(folder));
}

} // namespace

QString RegistrationDataFolder()
{
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (!home.isEmpty())
        return home;
    if (geteuid() == 0)
        return QStringLiteral("/usr/local/share");
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString DesktopExecLine(const QString& editorPath, const QString& option)
{
    if (editorPath.contains(u'\n') || editorPath.contains(u'\r'))
        throw VelmError(QStringLiteral("Путь к программе не может содержать перевод строки: %1").arg(editorPath));
    // GLib looks the program of an Exec line up before it turns "%%" back into "%", so it never finds a
    // program whose path holds "%" and refuses the whole entry. Such a path goes to sh as an argument.
    QString line = editorPath.contains(u'%')
                       ? QStringLiteral("sh -c %1 %2")
                             .arg(quotedArgument(QStringLiteral("exec \"$0\" \"$@\"")), quotedArgument(editorPath))
                       : quotedArgument(editorPath);
    if (!option.isEmpty())
        line += u' ' + option;
    return line + QStringLiteral(" %f");
}

void RegisterFileType(const QString& editorPath, const QString& dataFolder)
{
    const QString mimeFolder = dataFolder + QStringLiteral("/mime");
    const QString packages = mimeFolder + QStringLiteral("/packages");
    const QString applications = dataFolder + QStringLiteral("/applications");
    makeFolder(packages);
    makeFolder(applications);

    const QString mime = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                        "  <mime-type type=\"%1\">\n"
                                        "    <comment>Файл теста ВЕЛМ</comment>\n"
                                        // a container is a ZIP archive: sniffing its bytes agrees with the name
                                        "    <sub-class-of type=\"application/zip\"/>\n"
                                        "    <glob pattern=\"*.tst\"/>\n"
                                        "  </mime-type>\n"
                                        "</mime-info>\n")
                             .arg(QLatin1String(TestMimeType));
    SaveFileAtomically(packages + QStringLiteral("/velm-tst.xml"), mime.toUtf8());

    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Установить тест ВЕЛМ\n"
                                         "Exec=%1\n"
                                         "MimeType=%2;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n"
                                         "Actions=Edit;\n"
                                         "\n"
                                         "[Desktop Action Edit]\n"
                                         "Name=Установить и редактировать\n"
                                         "Exec=%3\n")
                              .arg(DesktopExecLine(editorPath, QString()), QLatin1String(TestMimeType),
                                   DesktopExecLine(editorPath, QStringLiteral("-e")));
    SaveFileAtomically(applications + u'/' + QLatin1String(DesktopEntryName), entry.toUtf8());

    runIfPresent(QStringLiteral("update-mime-database"), {mimeFolder});
    runIfPresent(QStringLiteral("update-desktop-database"), {applications});
}

} // namespace editor
