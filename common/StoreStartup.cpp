#include "StoreStartup.h"

#include "MessageBox.h"
#include "TestStore.h"
#include "VelmError.h"

bool StartTestStore()
{
    bool found = false;
    try {
        found = TestStoreStartup();
    } catch (const VelmError& e) {
        // Without a safe working folder no test can be unpacked.
        ShowMessageBox(nullptr, e.message(), QStringLiteral("Ошибка"), MsgIcon::Error);
        return false;
    }
    if (!found)
        ShowMessageBox(nullptr, QStringLiteral("Файл настройки не найден! Будут приняты настройки по-умолчанию."),
                       QStringLiteral("Внимание"), MsgIcon::Warning, MsgOk);
    return true;
}
