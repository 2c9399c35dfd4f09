#include "trust/EngineerPassword.h"

#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A hash file is a few hundred bytes; anything much larger is not ours and is not read whole.
constexpr qint64 kMaxHashFileBytes = 4096;

} // namespace

EngineerPassword::EngineerPassword(const QString &path) : filePath(path) {}

QByteArray EngineerPassword::storedHash(bool *readable) const
{
    *readable = false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(kMaxHashFileBytes + 1);
    if (bytes.size() > kMaxHashFileBytes)
        return {};
    bytes = bytes.trimmed();
    if (bytes.isEmpty() || bytes.size() >= crypto_pwhash_STRBYTES || bytes.contains('\0'))
        return {};
    *readable = true;
    return bytes;
}

bool EngineerPassword::isSet() const
{
    return QFileInfo::exists(filePath);
}

bool EngineerPassword::verify(const QByteArray &password) const
{
    if (!sodiumReady() || password.isEmpty())
        return false;
    bool readable = false;
    const QByteArray hash = storedHash(&readable);
    if (!readable)
        return false;
    // QByteArray keeps a terminating NUL, which the verification needs.
    return crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

bool EngineerPassword::set(const QByteArray &password, QString *reason)
{
    if (password.isEmpty()) {
        *reason = tx("The password is empty.", "密码为空。");
        return false;
    }
    if (!sodiumReady()) {
        *reason = tx("The password library cannot be started.", "无法启动密码库。");
        return false;
    }
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.constData(), static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        *reason = tx("Not enough memory to hash the password.", "内存不足，无法计算密码的散列值。");
        return false;
    }
    const QFileInfo info(filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        *reason = tx("Cannot make the folder %1.", "无法建立文件夹 %1。")
                      .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    // The safe replacement gives the new file the old one's permissions: the old one is made the
    // user's alone first (made empty when missing), so that the hash is never readable by others.
    const QByteArray native = QFile::encodeName(filePath);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        *reason = SystemErrorText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    const QByteArray bytes = QByteArray(hash) + '\n';
    sodium_memzero(hash, sizeof hash);
    return ReplaceFileSafely(filePath, bytes, reason);
}

QString EngineerPassword::fingerprint() const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(file.read(kMaxHashFileBytes), QCryptographicHash::Sha256).toHex());
}

QString DefaultEngineerPasswordPath()
{
    return QFileInfo(IniSettingsStore::defaultPath()).absolutePath() + QStringLiteral("/engineer-password");
}

namespace {
EngineerPassword *installed = nullptr;
}

EngineerPassword &engineerPassword()
{
    if (installed)
        return *installed;
    // Found anew each time, as the settings file is: the configuration folder may change.
    static EngineerPassword own{QString()};
    own = EngineerPassword(DefaultEngineerPasswordPath());
    return own;
}

void setEngineerPassword(EngineerPassword *password)
{
    installed = password;
}
