/*
 * Hands out port objects from the installed factory, or termios ones while none is set.
 */
#include "platform/SerialPort.h"

#include "platform/TermiosSerialPort.h"

namespace {

SerialPortFactory &factorySlot()
{
    static SerialPortFactory f;
    return f;
}

} // namespace

std::unique_ptr<SerialPort> createSerialPort()
{
    if (factorySlot())
        return factorySlot()();
    return std::make_unique<TermiosSerialPort>();
}

void setSerialPortFactory(SerialPortFactory factory)
{
    // An empty function brings the termios port back.
    factorySlot() = std::move(factory);
}
