#include "zt_hci_status.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace zt_hci {

namespace {

// Indexed by the code; the controller error codes run without gaps up to the last one here.
const char *const kNames[] = {
    QT_TRANSLATE_NOOP("zt_hci", "Success"),
    QT_TRANSLATE_NOOP("zt_hci", "Unknown HCI Command"),
    QT_TRANSLATE_NOOP("zt_hci", "Unknown Connection Identifier"),
    QT_TRANSLATE_NOOP("zt_hci", "Hardware Failure"),
    QT_TRANSLATE_NOOP("zt_hci", "Page Timeout"),
    QT_TRANSLATE_NOOP("zt_hci", "Authentication Failure"),
    QT_TRANSLATE_NOOP("zt_hci", "PIN or Key Missing"),
    QT_TRANSLATE_NOOP("zt_hci", "Memory Capacity Exceeded"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Timeout"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Limit Exceeded"),
    QT_TRANSLATE_NOOP("zt_hci", "Synchronous Connection Limit To A Device Exceeded"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Already Exists"),
    QT_TRANSLATE_NOOP("zt_hci", "Command Disallowed"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Rejected due to Limited Resources"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Rejected Due To Security Reasons"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Rejected due to Unacceptable BD_ADDR"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Accept Timeout Exceeded"),
    QT_TRANSLATE_NOOP("zt_hci", "Unsupported Feature or Parameter Value"),
    QT_TRANSLATE_NOOP("zt_hci", "Invalid HCI Command Parameters"),
    QT_TRANSLATE_NOOP("zt_hci", "Remote User Terminated Connection"),
    QT_TRANSLATE_NOOP("zt_hci", "Remote Device Terminated Connection due to Low Resources"),
    QT_TRANSLATE_NOOP("zt_hci", "Remote Device Terminated Connection due to Power Off"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Terminated By Local Host"),
    QT_TRANSLATE_NOOP("zt_hci", "Repeated Attempts"),
    QT_TRANSLATE_NOOP("zt_hci", "Pairing Not Allowed"),
    QT_TRANSLATE_NOOP("zt_hci", "Unknown LMP PDU"),
    QT_TRANSLATE_NOOP("zt_hci", "Unsupported Remote Feature"),
    QT_TRANSLATE_NOOP("zt_hci", "SCO Offset Rejected"),
    QT_TRANSLATE_NOOP("zt_hci", "SCO Interval Rejected"),
    QT_TRANSLATE_NOOP("zt_hci", "SCO Air Mode Rejected"),
    QT_TRANSLATE_NOOP("zt_hci", "Invalid LMP Parameters / Invalid LL Parameters"),
    QT_TRANSLATE_NOOP("zt_hci", "Unspecified Error"),
    QT_TRANSLATE_NOOP("zt_hci",
                      "Unsupported LMP Parameter Value / Unsupported LL Parameter "
                      "Value"),
    QT_TRANSLATE_NOOP("zt_hci", "Role Change Not Allowed"),
    QT_TRANSLATE_NOOP("zt_hci", "LMP Response Timeout / LL Response Timeout"),
    QT_TRANSLATE_NOOP("zt_hci", "LMP Error Transaction Collision / LL Procedure Collision"),
    QT_TRANSLATE_NOOP("zt_hci", "LMP PDU Not Allowed"),
    QT_TRANSLATE_NOOP("zt_hci", "Encryption Mode Not Acceptable"),
    QT_TRANSLATE_NOOP("zt_hci", "Link Key cannot be Changed"),
    QT_TRANSLATE_NOOP("zt_hci", "Requested QoS Not Supported"),
    QT_TRANSLATE_NOOP("zt_hci", "Instant Passed"),
    QT_TRANSLATE_NOOP("zt_hci", "Pairing With Unit Key Not Supported"),
    QT_TRANSLATE_NOOP("zt_hci", "Different Transaction Collision"),
    QT_TRANSLATE_NOOP("zt_hci", "Reserved for future use"),
    QT_TRANSLATE_NOOP("zt_hci", "QoS Unacceptable Parameter"),
    QT_TRANSLATE_NOOP("zt_hci", "QoS Rejected"),
    QT_TRANSLATE_NOOP("zt_hci", "Channel Classification Not Supported"),
    QT_TRANSLATE_NOOP("zt_hci", "Insufficient Security"),
    QT_TRANSLATE_NOOP("zt_hci", "Parameter Out Of Mandatory Range"),
    QT_TRANSLATE_NOOP("zt_hci", "Reserved for future use"),
    QT_TRANSLATE_NOOP("zt_hci", "Role Switch Pending"),
    QT_TRANSLATE_NOOP("zt_hci", "Reserved for future use"),
    QT_TRANSLATE_NOOP("zt_hci", "Reserved Slot Violation"),
    QT_TRANSLATE_NOOP("zt_hci", "Role Switch Failed"),
    QT_TRANSLATE_NOOP("zt_hci", "Extended Inquiry Response Too Large"),
    QT_TRANSLATE_NOOP("zt_hci", "Secure Simple Pairing Not Supported By Host"),
    QT_TRANSLATE_NOOP("zt_hci", "Host Busy - Pairing"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Rejected due to No Suitable Channel Found"),
    QT_TRANSLATE_NOOP("zt_hci", "Controller Busy"),
    QT_TRANSLATE_NOOP("zt_hci", "Unacceptable Connection Parameters"),
    QT_TRANSLATE_NOOP("zt_hci", "Advertising Timeout"),
    QT_TRANSLATE_NOOP("zt_hci", "Connection Terminated due to MIC Failure"),
    QT_TRANSLATE_NOOP("zt_hci",
                      "Connection Failed to be Established / Synchronization "
                      "Timeout"),
    QT_TRANSLATE_NOOP("zt_hci", "Previously used"),
    QT_TRANSLATE_NOOP("zt_hci",
                      "Coarse Clock Adjustment Rejected but Will Try to Adjust "
                      "Using Clock Dragging"),
    QT_TRANSLATE_NOOP("zt_hci", "Type0 Submap Not Defined"),
    QT_TRANSLATE_NOOP("zt_hci", "Unknown Advertising Identifier"),
    QT_TRANSLATE_NOOP("zt_hci", "Limit Reached"),
    QT_TRANSLATE_NOOP("zt_hci", "Operation Cancelled by Host"),
    QT_TRANSLATE_NOOP("zt_hci", "Packet Too Long"),
    QT_TRANSLATE_NOOP("zt_hci", "Too Late"),
    QT_TRANSLATE_NOOP("zt_hci", "Too Early"),
    QT_TRANSLATE_NOOP("zt_hci", "Insufficient Channels"),
};

constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);

const char *nameOf(quint8 status)
{
    return status < kNameCount ? kNames[status] : "Reserved for future use";
}

QString hexCode(quint8 status)
{
    return QStringLiteral("0x%1").arg(uint(status), 2, 16, QLatin1Char('0'));
}

} // namespace

QString statusName(quint8 status)
{
    return QString::fromLatin1(nameOf(status));
}

QString statusNameText(quint8 status)
{
    return QCoreApplication::translate("zt_hci", nameOf(status));
}

QString statusLine(quint8 status)
{
    return QCoreApplication::translate("zt_hci", "Status %1: %2")
        .arg(hexCode(status), statusNameText(status));
}

QString commandStatusLine(quint8 status)
{
    if (status == 0x01) {
        return QCoreApplication::translate(
                   "zt_hci",
                   "The device answered Command Status %1 %2: the device does not support "
                   "this test command")
            .arg(hexCode(status), statusNameText(status));
    }
    return QCoreApplication::translate(
               "zt_hci", "The device answered Command Status %1 %2 instead of Command Complete")
        .arg(hexCode(status), statusNameText(status));
}

int statusFromLine(const QString &qsLine)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:return code: 0x|ERROR: Test failed, return code = 0x)([0-9a-f]{1,2})$|"
                       "^The device answered Command Status 0x([0-9a-f]{2}) "));
    const QRegularExpressionMatch match = pattern.match(qsLine);
    if (!match.hasMatch())
        return -1;
    const QString code = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    return code.toInt(nullptr, 16);
}

} // namespace zt_hci
