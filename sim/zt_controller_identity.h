#pragma once

#include <QByteArray>
#include <QtGlobal>

// Who the virtual controller says it is, and what it can do: its answers to the information
// commands, and which test commands and PHYs it accepts.
struct zt_controller_identity
{
    quint8 hciVersion = 0x0B; // 5.2
    quint16 hciRevision = 0x0100;
    quint8 lmpVersion = 0x0B;
    quint16 manufacturer = 0xFFFF; // the identifier kept for tests and internal use
    quint16 lmpSubversion = 0x0001;
    QByteArray address = QByteArray::fromHex("5a4b3c2b1a00"); // 00:1A:2B:3C:4B:5A
    bool le2m = true;
    bool coded = true;
    bool v2Tests = true;      // the receiver and transmitter tests of version 2
    bool answersProbe = true; // false: silent to the information commands, as many test
                              // firmwares are

    // True for the four information commands.
    static bool isProbeOpcode(quint16 opcode);
    // Return parameters (after the status) of an information command's Command Complete.
    QByteArray probeReturn(quint16 opcode) const;
    // The supported-commands list of Read Local Supported Commands, 64 octets.
    QByteArray supportedCommands() const;
    quint64 leFeatures() const;
};
