#include "trust/EngineerAccess.h"

#include "trust/EngineerPassword.h"

#include <QElapsedTimer>

EngineerAccess::EngineerAccess(EngineerPassword &password, Clock clock)
    : password(password), clock(std::move(clock))
{
    if (!this->clock) {
        this->clock = [] {
            static QElapsedTimer started = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            return started.elapsed();
        };
    }
}

bool EngineerAccess::needsPassword()
{
    if (!password.isSet())
        return false;
    if (unlocked && clock() - lastActivity >= kIdleLimitMs)
        unlocked = false;
    return !unlocked;
}

bool EngineerAccess::unlock(const QByteArray &given)
{
    if (!password.verify(given))
        return false;
    unlocked = true;
    lastActivity = clock();
    return true;
}

void EngineerAccess::lock()
{
    unlocked = false;
}

void EngineerAccess::activity()
{
    // An unlock that has run out stays out: activity after the idle limit does not revive it.
    if (unlocked && clock() - lastActivity < kIdleLimitMs)
        lastActivity = clock();
}

QString EngineerAccess::roleName()
{
    // Without a password nobody has shown to be the engineer.
    return password.isSet() && !needsPassword() ? QStringLiteral("engineer") : QStringLiteral("operator");
}
