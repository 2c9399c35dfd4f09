#pragma once
#include "platform/TermiosSerialPort.h"

#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Opens the port as the user "nobody" (without supplementary groups) would, for a test run as
// root: the kernel keeps credentials per thread, and the raw system calls change only those of a
// thread that lives for the open. The descriptor then serves the whole process.
class UnprivilegedPort : public TermiosSerialPort {
public:
    using TermiosSerialPort::TermiosSerialPort;
    PortOpenResult open(const QString &name) override
    {
        PortOpenResult result;
        std::thread([&] {
            const bool dropped = ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
                                 ::syscall(SYS_setresgid, -1, 65534, -1) == 0 &&
                                 ::syscall(SYS_setresuid, -1, 65534, -1) == 0;
            result = dropped ? TermiosSerialPort::open(name)
                             : PortOpenResult{PortFailure::Other, QStringLiteral("could not become nobody")};
        }).join();
        return result;
    }
};
