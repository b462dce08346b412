#include "Placement.h"

#include "Folders.h"
#include "IniFile.h"
#include "VelmError.h"

#include <QDir>
#include <QFileInfo>

namespace editor {

namespace {

const AnsiString kSection = "EditorForm";

} // namespace

QString PlacementFilePath()
{
    return WindowsFolder() + QStringLiteral("/Tests.ini");
}

TPlacement ReadPlacement(const QString& path, const TPlacement& defaults)
{
    IniFile ini(path);
    ini.load();
    TPlacement p;
    p.Maximized = ini.readBool(kSection, "Maximized", defaults.Maximized);
    p.Left = ini.readInteger(kSection, "Left", defaults.Left);
    p.Top = ini.readInteger(kSection, "Top", defaults.Top);
    p.Width = ini.readInteger(kSection, "Width", defaults.Width);
    p.Height = ini.readInteger(kSection, "Height", defaults.Height);
    p.ShowToolBar = ini.readBool(kSection, "ShowToolBar", defaults.ShowToolBar);
    p.ShowStatusBar = ini.readBool(kSection, "ShowStatusBar", defaults.ShowStatusBar);
    return p;
}

void WritePlacement(const QString& path, const TPlacement& placement)
{
    // A fresh account has no configuration folder for the suite yet.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw VelmError(QStringLiteral("Не удалось создать папку %1").arg(folder));
    IniFile ini(path);
    ini.load();
    ini.writeBool(kSection, "Maximized", placement.Maximized);
    if (!placement.Maximized) {
        ini.writeInteger(kSection, "Left", placement.Left);
        ini.writeInteger(kSection, "Top", placement.Top);
        ini.writeInteger(kSection, "Width", placement.Width);
        ini.writeInteger(kSection, "Height", placement.Height);
    }
    ini.writeBool(kSection, "ShowToolBar", placement.ShowToolBar);
    ini.writeBool(kSection, "ShowStatusBar", placement.ShowStatusBar);
    ini.save();
}

} // namespace editor
