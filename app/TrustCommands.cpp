#include "app/TrustCommands.h"

#include "history/HistoryDatabase.h"
#include "history/HistorySettings.h"
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "trust/AuditTrail.h"
#include "trust/EngineerPassword.h"
#include "trust/PasswordInput.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int RunSetEngineerPassword()
{
    QByteArray password;
    QString reason;
    EngineerPassword &stored = engineerPassword();
    const QString before = stored.fingerprint();
    const bool ok = ReadPassword(STDIN_FILENO, true, &password, &reason) && stored.set(password, &reason);
    password.fill('\0');
    if (!ok) {
        std::fprintf(stderr, "orvalt: %s\n",
                     tx("The engineer password was not set. %1", "工程师密码未设定。%1")
                         .arg(reason)
                         .toLocal8Bit()
                         .constData());
        return 1;
    }
    // The trail keeps only a checksum of each hash, never a hash an attacker could work on.
    {
        IniSettingsStore store(IniSettingsStore::defaultPath());
        ResultsHistory::Options options;
        options.settings = ReadHistorySettings(store);
        ResultsHistory history(options);
        history.recordAudit(MakeAuditEvent(QStringLiteral("engineer"), QStringLiteral("password"), before,
                                           stored.fingerprint(), QStringLiteral("engineer password set")));
        history.finish();
    }
    std::fprintf(stderr, "%s\n",
                 tx("The engineer password is set (%1).", "工程师密码已设定（%1）。")
                     .arg(QDir::toNativeSeparators(stored.path()))
                     .toLocal8Bit()
                     .constData());
    return 0;
}

int RunAuditExport(const QString &jsonPath)
{
    IniSettingsStore store(IniSettingsStore::defaultPath());
    HistoryDatabase db(ReadHistorySettings(store), QStringLiteral("orvalt-audit"));
    std::vector<AuditEvent> events;
    QString reason;
    if (!db.fetchAudit(1000000, &events, &reason)) {
        std::fprintf(stderr, "orvalt: %s\n",
                     tx("Cannot read the audit trail: %1", "无法读取审计记录：%1")
                         .arg(reason)
                         .toLocal8Bit()
                         .constData());
        return 1;
    }
    QJsonArray list;
    for (const AuditEvent &a : events) {
        list.append(QJsonObject{{"uid", a.uid},
                                {"time", a.recordedAt},
                                {"station", a.station},
                                {"role", a.role},
                                {"who", a.who},
                                {"what", a.what},
                                {"oldSha256", a.oldSha256},
                                {"newSha256", a.newSha256},
                                {"description", a.description}});
    }
    const QByteArray text = QJsonDocument(QJsonObject{{"audit", list}}).toJson(QJsonDocument::Indented);
    bool written = false;
    if (jsonPath == QLatin1String("-")) {
        written = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) &&
                  std::fflush(stdout) == 0;
        if (!written)
            reason = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        written = ReplaceFileSafely(jsonPath, text, &reason);
    }
    if (!written) {
        std::fprintf(stderr, "orvalt: %s\n",
                     tx("Cannot write the audit trail: %1", "无法写入审计记录：%1")
                         .arg(reason)
                         .toLocal8Bit()
                         .constData());
        return 1;
    }
    return 0;
}
