#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class EngineerPassword;

// Who is at the bench: the operator, or the engineer after the password was given. The engineer's
// unlock ends when the window has been idle for kIdleLimitMs or the engineer locks it again.
// Without a password set there is no lock: every protected command is open.
class EngineerAccess {
public:
    static constexpr qint64 kIdleLimitMs = 10 * 60 * 1000;
    using Clock = std::function<qint64()>; // milliseconds, steadily increasing

    explicit EngineerAccess(EngineerPassword &password, Clock clock = {});

    // Whether a protected command must ask for the password now.
    bool needsPassword();
    // Whether the engineer role is in force: unlocked and not idle too long, or no password set.
    bool engineer() { return !needsPassword(); }
    // Checks the password; a right one unlocks. Returns whether it was right.
    bool unlock(const QByteArray &password);
    void lock();
    // The user did something in the window: the idle time starts again.
    void activity();
    // "engineer" or "operator", as the audit trail names the role.
    QString roleName();

private:
    EngineerPassword &password;
    Clock clock;
    bool unlocked = false;
    qint64 lastActivity = 0;
};
