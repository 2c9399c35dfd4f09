/*
 * Plays a serial port without hardware or waiting. writeByte hands each byte to the responder,
 * which queues its reply in pending, and readByte takes that queue from the front. Calls are
 * logged in events before the fail flags are looked at, so failed ones appear too.
 */
#include "tests/support/ScriptedSerialPort.h"

PortOpenResult ScriptedSerialPort::open(const QString &name)
{
    events.push_back({Event::Open, 0});
    openedName = name;
    if (failOpen)
        return {PortFailure::Busy, openFailureReason};
    opened = true;
    interrupted = false;
    ++opens;
    return {};
}

bool ScriptedSerialPort::readLineSettings(LineSettings &settings)
{
    events.push_back({Event::ReadSettings, 0});
    if (failReadSettings)
        return false;
    settings = current;
    return true;
}

bool ScriptedSerialPort::writeLineSettings(const LineSettings &settings)
{
    events.push_back({Event::WriteSettings, 0});
    // applied keeps the settings asked for even on failure; current changes on success.
    applied = settings;
    if (failWriteSettings)
        return false;
    current = settings;
    return true;
}

void ScriptedSerialPort::setReadTimeouts(const ReadTimeouts &t)
{
    events.push_back({Event::Timeouts, int(t.constant)});
    lastTimeouts = t;
}

bool ScriptedSerialPort::writeByte(std::uint8_t byte)
{
    events.push_back({Event::Write, byte});
    written.push_back(byte);
    if (responder)
        responder(byte, pending);
    return !failWrite;
}

int ScriptedSerialPort::readByte(std::uint8_t *byte)
{
    // After interrupt() queued bytes stay in pending and reads come back empty until a successful
    // open.
    if (!interrupted && !pending.empty()) {
        *byte = pending.front();
        pending.pop_front();
        events.push_back({Event::Read, *byte});
        return 1;
    }
    events.push_back({Event::ReadTimeout, 0});
    ++emptyReads;
    if (onEmptyRead)
        onEmptyRead();
    return 0;
}

void ScriptedSerialPort::close()
{
    events.push_back({Event::Close, 0});
    opened = false;
    ++closes;
}
