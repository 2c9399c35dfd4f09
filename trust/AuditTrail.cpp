/*
 * Builds audit entries and turns a calibration change found afterwards into one. MakeAuditEvent
 * fills in the account name, while AuditCalibrationFiles compares the stored checksum with a fresh
 * one and hands an entry to the history when they differ.
 */
#include "trust/AuditTrail.h"

#include "history/ResultsHistory.h"
#include "platform/SettingsStore.h"

#include <QCryptographicHash>

#include <pwd.h>
#include <unistd.h>

QString AuditUserName()
{
    // The account's name rather than $USER, which the caller can set to anything.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

AuditEvent MakeAuditEvent(const QString &role, const QString &what, const QString &oldSha256,
                          const QString &newSha256, const QString &description)
{
    AuditEvent event;
    event.role = role;
    event.who = AuditUserName();
    event.what = what;
    event.oldSha256 = oldSha256;
    event.newSha256 = newSha256;
    event.description = description;
    return event;
}

QString SettingSha256(const QString &value)
{
    return QString::fromLatin1(QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool AuditCalibrationFiles(ResultsHistory &history, SettingsStore &store, const QString &folder)
{
    const QString seen =
        store.readText(QStringLiteral("Trust"), QStringLiteral("calibrationSha256"), QString());
    const QString now = CalibrationChecksum(folder);
    if (seen == now)
        return false;
    // Written before the returns below, so that the first look is remembered too and one change
    // gives one entry: with A stored and B found, this call records A to B, and the next finds B
    // on both sides.
    store.writeText(QStringLiteral("Trust"), QStringLiteral("calibrationSha256"), now);
    // The first look has nothing to compare with: it only remembers the files.
    if (seen.isEmpty())
        return false;
    AuditEvent event = MakeAuditEvent(QStringLiteral("operator"), QStringLiteral("calibration"), seen, now,
                                      QStringLiteral("calibration files changed"));
    // MakeAuditEvent put in the running user, who only found the change, so the name is replaced
    // before the event is moved away.
    event.who = QLatin1String(kOutsideTheProgram);
    history.recordAudit(std::move(event));
    return true;
}
