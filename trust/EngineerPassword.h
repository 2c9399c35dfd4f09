#pragma once
#include <QByteArray>
#include <QString>

// The engineer's password as the bench keeps it: only an Argon2id hash, salted by libsodium, in a
// file the user alone may read. No file means no password: everything stays open.
class EngineerPassword {
public:
    explicit EngineerPassword(const QString &path);

    const QString &path() const { return filePath; }
    // Whether a password is set. A file that is there but cannot be read or holds no hash still
    // counts as set, so that a damaged file locks the protected commands rather than opening them.
    bool isSet() const;
    // Whether the password matches the stored hash; false when none is set or the file is damaged.
    bool verify(const QByteArray &password) const;
    // Replaces the stored hash with one of this password (made 0600, replaced safely, the folder
    // made when missing). An empty password is refused. False with the reason.
    bool set(const QByteArray &password, QString *reason);
    // The hex SHA-256 of the stored hash, for the audit trail (never the hash itself); empty when
    // no file is there.
    QString fingerprint() const;

private:
    QByteArray storedHash(bool *readable) const;

    QString filePath;
};

// The file beside the settings file.
QString DefaultEngineerPasswordPath();

// The password the program uses: the file beside the settings unless another one was installed
// (tests install their own).
EngineerPassword &engineerPassword();
void setEngineerPassword(EngineerPassword *password);
