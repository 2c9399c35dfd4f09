/*
 * Carries out three commands from the terminal: setting the engineer password, exporting the audit
 * trail as JSON, and making a golden reference from a saved document. Each returns 0, or 1 after a
 * message on standard error; success messages go there too, which leaves standard output to the
 * exported JSON. The first and the last also add an audit event through a ResultsHistory built
 * from the stored settings, while the export reads the database directly.
 */
#include "app/TrustCommands.h"

#include "history/HistoryDatabase.h"
#include "history/HistorySettings.h"
#include "history/ResultsHistory.h"
#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "record/DocumentFile.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"
#include "trust/AuditTrail.h"
#include "trust/EngineerPassword.h"
#include "trust/GoldenUnit.h"
#include "trust/PasswordInput.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int RunSetEngineerPassword()
{
    QByteArray password;
    QString reason;
    EngineerPassword &stored = engineerPassword();
    // Has to be read before set() replaces the password, as the audit event holds the old
    // fingerprint next to the new one.
    const QString before = stored.fingerprint();
    // A failed read skips set(), so the stored password is left alone; whichever step fails
    // supplies the reason.
    const bool ok = ReadPassword(STDIN_FILENO, true, &password, &reason) && stored.set(password, &reason);
    // The typed bytes are overwritten before the outcome is looked at, so the failure return
    // passes through this too.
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

// Writes to the file named, or to standard output when the path is exactly "-". The file goes
// through ReplaceFileSafely. Both ways leave their error in the same variable, so one message
// below serves them.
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
    // Events keep the order in which they were fetched. A trail without events still gives a valid
    // document, an object whose "audit" is an empty array, and counts as success.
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
        // fwrite may only fill the buffer, so a write error can first appear in fflush; both are
        // checked.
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

namespace {

// Opens a history for this one event and calls finish() before it goes out of scope.
void recordAudit(AuditEvent event)
{
    IniSettingsStore store(IniSettingsStore::defaultPath());
    ResultsHistory::Options options;
    options.settings = ReadHistorySettings(store);
    ResultsHistory history(options);
    history.recordAudit(std::move(event));
    history.finish();
}

int fail(const QString &text)
{
    std::fprintf(stderr, "orvalt: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

// Checks the document before it asks for a password, so nobody types one for a file that cannot be
// used. The password is asked for only when one is set; without one the command runs in the
// operator role.
int RunMakeGolden(const QString &documentPath)
{
    ProductRecord product;
    auto record = std::make_unique<TestRecord>();
    QString reason;
    if (!DocumentFile::load(documentPath, product, *record, &reason))
        return fail(tx("Cannot open the document \"%1\".\n%2", "无法打开文档“%1”。\n%2")
                        .arg(QDir::toNativeSeparators(documentPath), reason));
    if (product.type.trimmed().isEmpty())
        return fail(tx("The document has no product type.", "文档没有产品型号。"));
    QString role = QStringLiteral("operator");
    if (engineerPassword().isSet()) {
        QByteArray password;
        const bool read = ReadPassword(STDIN_FILENO, false, &password, &reason);
        // verify() runs only after a successful read, and it needs the bytes that the next line
        // overwrites.
        const bool right = read && engineerPassword().verify(password);
        password.fill('\0');
        // A failed read ends here without an audit event; only a password that was read and did
        // not match is recorded.
        if (!read)
            return fail(reason);
        if (!right) {
            // The role is still "operator" at this point, since it changes only after the right
            // password.
            recordAudit(MakeAuditEvent(role, QStringLiteral("password"), QString(), QString(),
                                       QStringLiteral("wrong engineer password refused")));
            return fail(tx("Wrong engineer password.", "工程师密码错误。"));
        }
        role = QStringLiteral("engineer");
    }
    // Keeps the input, start and output bits and drops any other flag, so a record with input and
    // start passes on just those two.
    const std::uint8_t sections = record->sectionFlags & (SectionInput | SectionStart | SectionOutput);
    GoldenReference made;
    if (!goldenStore().makeGolden(product.type, *record, sections, &made, &reason))
        return fail(tx("The golden reference was not made: %1", "标准样品未设定：%1").arg(reason));
    // Recorded only once the reference exists, with the uid and product type that makeGolden
    // filled in. The description takes the file name without its folders: "/data/unit7" is noted
    // as "unit7".
    recordAudit(MakeAuditEvent(role, QStringLiteral("golden"), QString(), made.uid,
                               made.productType + QStringLiteral(": golden reference made from ") +
                                   QFileInfo(documentPath).fileName()));
    std::fprintf(stderr, "%s\n",
                 tx("\"%1\" is the golden reference of %2.", "“%1”已设为 %2 的标准样品。")
                     .arg(QDir::toNativeSeparators(documentPath), made.productType)
                     .toLocal8Bit()
                     .constData());
    return 0;
}
