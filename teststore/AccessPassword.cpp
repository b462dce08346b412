#include "AccessPassword.h"

#include "InstallSettings.h"
#include "VelmError.h"

#include <QSettings>
#include <QVariant>

#include <sodium.h>

#include <memory>

namespace {

const QString kPassKey = QStringLiteral("Pass");

void initSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw VelmError(QStringLiteral("Не удалось запустить библиотеку libsodium"));
}

std::unique_ptr<QSettings> machineSettings()
{
    const QString folder = qEnvironmentVariable(Install::MachineSettingsEnv);
    if (!folder.isEmpty())
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder);
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::SystemScope,
                                                QStringLiteral("SoftZaxo"), QStringLiteral("Qorvent"));
    // Only Qorvent's own value counts, not one of the organisation's shared file.
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace

AnsiString ReadAccessPassword()
{
    const auto settings = machineSettings();
    return ToCp1251(settings->value(kPassKey).toString());
}

AnsiString StoreAccessPassword(const AnsiString& password)
{
    initSodium();
    const AnsiString& word = password.isEmpty() ? Install::OpenAccessWord() : password;
    char digest[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(digest, word.constData(), static_cast<unsigned long long>(word.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw VelmError(QStringLiteral("Не хватило памяти для вычисления пароля"));
    const AnsiString stored(digest);

    const auto settings = machineSettings();
    const bool hadValue = settings->contains(kPassKey);
    const QVariant oldValue = settings->value(kPassKey);
    settings->setValue(kPassKey, QString::fromLatin1(stored));
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        // QSettings keeps unwritten changes in a cache shared by the whole process and writes them out at
        // its next chance: undo ours, so the failed password never turns up later.
        if (hadValue)
            settings->setValue(kPassKey, oldValue);
        else
            settings->remove(kPassKey);
        throw VelmError(QStringLiteral("Не удалось записать пароль в файл %1").arg(settings->fileName()));
    }
    return stored;
}

bool CheckAccessPassword(const AnsiString& typed, const AnsiString& stored)
{
    // Only an Argon2id digest string counts; anything else in the store is no password.
    if (!stored.startsWith(crypto_pwhash_STRPREFIX) || stored.size() >= crypto_pwhash_STRBYTES || stored.contains('\0'))
        return false;
    initSodium();
    return crypto_pwhash_str_verify(stored.constData(), typed.constData(),
                                    static_cast<unsigned long long>(typed.size())) == 0;
}

bool IsOpenAccess(const AnsiString& stored)
{
    return CheckAccessPassword(OpenAccessWord(), stored);
}

AnsiString OpenAccessWord()
{
    return Install::OpenAccessWord();
}
