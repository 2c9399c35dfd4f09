#include "app/TrustCommands.h"

#include "platform/Language.h"
#include "trust/EngineerPassword.h"
#include "trust/PasswordInput.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

int RunSetEngineerPassword()
{
    QByteArray password;
    QString reason;
    EngineerPassword &stored = engineerPassword();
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
    std::fprintf(stderr, "%s\n",
                 tx("The engineer password is set (%1).", "工程师密码已设定（%1）。")
                     .arg(QDir::toNativeSeparators(stored.path()))
                     .toLocal8Bit()
                     .constData());
    return 0;
}
