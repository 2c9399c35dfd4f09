/*
 * Keeps the limits file's profiles, state, fault and checksum in memory and reads the file again
 * only when its stat stamp has changed. Callers run refresh() first and then use the getters;
 * reportProblemOnce() tells of a damaged file once per reading. save() checks the profiles,
 * replaces the file and takes them over as if they had just been read. limitsStore() hands out the
 * one instance that the judging and the dialog share.
 */
#include "limits/LimitsStore.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

LimitsStore::LimitsStore(const QString &path) : filePath(path) {}

LimitsStore::Stamp LimitsStore::stampNow() const
{
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(filePath).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = st.st_mtim.tv_nsec;
    return s;
}

void LimitsStore::refresh()
{
    const Stamp now = stampNow();
    // A missing file's stamp equals the default one, so without readOnce the first call would skip
    // the reading.
    if (readOnce && now == stamp)
        return;
    readOnce = true;
    // The stamp was taken before the reading, so a change made during it gives a different stamp
    // at the next call and the file is read again.
    stamp = now;
    fileState = ReadLimitsFile(filePath, &current, &fileProblem, &fileProblemInEnglish);
    problemReported = false;
    fileSha256.clear();
    QFile file(filePath);
    // A damaged file is hashed too, so a NotJudged verdict can still carry the checksum of the
    // file at fault.
    if (now.exists && file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        fileSha256 = QString::fromLatin1(hash.result().toHex());
    }
}

QString LimitsStore::problemMessage() const
{
    // A run without a window has no menu to point at.
    if (windowlessRun())
        return tx("The limits file \"%1\" cannot be used: %2\nNo test is judged (NOT JUDGED) until the file "
                  "is mended.",
                  "限值文件“%1”无法使用：%2\n在修正该文件之前，所有测试都不作判定（未判定）。")
            .arg(QDir::toNativeSeparators(filePath), fileProblem);
    return tx("The limits file \"%1\" cannot be used: %2\nNo test is judged (NOT JUDGED) until the file "
              "is mended or saved again in Edit > Acceptance Limits.",
              "限值文件“%1”无法使用：%2\n在修正该文件或在“编辑 > 验收限值...”中重新保存之前，"
              "所有测试都不作判定（未判定）。")
        .arg(QDir::toNativeSeparators(filePath), fileProblem);
}

void LimitsStore::reportProblemOnce()
{
    if (fileState != LimitsFileState::Damaged || problemReported)
        return;
    problemReported = true;
    showMessage(problemMessage(), tx("Acceptance Limits", "验收限值"), MsgIcon::Warning, MsgButtons::Ok);
}

bool LimitsStore::save(const LimitProfiles &profiles, QString *reason)
{
    if (const QString fault = CheckLimitProfiles(profiles); !fault.isEmpty()) {
        *reason = fault;
        return false;
    }
    const QFileInfo info(filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        *reason = tx("The folder \"%1\" cannot be made.", "无法创建文件夹“%1”。")
                      .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    // The state must be the present file's: one damaged since the last reading has to be kept
    // below before it is replaced.
    refresh();
    if (fileState == LimitsFileState::Damaged && info.isFile()) {
        const QString kept = filePath + QStringLiteral(".damaged");
        // QFile::copy does not overwrite, so an earlier kept copy has to go first.
        QFile::remove(kept);
        QFile damaged(filePath);
        if (!damaged.copy(kept)) {
            *reason = tx("The damaged file could not be kept as \"%1\": %2", "无法把有误的文件保留为“%1”：%2")
                          .arg(QDir::toNativeSeparators(kept), damaged.errorString());
            return false;
        }
    }
    const QByteArray bytes = LimitsFileBytes(profiles);
    if (!ReplaceFileSafely(filePath, bytes, reason))
        return false;
    // The checksum is the saved file's, so the next result row names the limits that judged it.
    fileSha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    current = profiles;
    fileState = LimitsFileState::Read;
    fileProblem.clear();
    fileProblemInEnglish.clear();
    problemReported = false;
    // With the new file's stamp the next refresh() finds nothing changed and keeps these values.
    stamp = stampNow();
    readOnce = true;
    return true;
}

namespace {
LimitsStore *g_store = nullptr;
}

LimitsStore &limitsStore()
{
    if (g_store)
        return *g_store;
    // Made on first use, when the settings' location is known.
    static LimitsStore own(DefaultLimitsFilePath());
    return own;
}

// The store is not owned: it must outlive its use here, and null brings back the program's own.
void setLimitsStore(LimitsStore *store)
{
    g_store = store;
}
