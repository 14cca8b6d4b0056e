#pragma once

#include <QByteArray>
#include <QString>

// Plain-words descriptions of HCI packets for people watching a session (the simulator tool
// prints them). Pure functions; unknown packets are described by their raw fields.
namespace zt_hci_decode {

// "LE Receiver Test v1: channel 0 (2402 MHz)"
QString describeCommand(const QByteArray &qbaPacket);
// "Command Complete LE Test End: status 0x00, packets 10000"
QString describeEvent(const QByteArray &qbaPacket);
// Either of the above, chosen by the packet indicator.
QString describePacket(const QByteArray &qbaPacket);

} // namespace zt_hci_decode
