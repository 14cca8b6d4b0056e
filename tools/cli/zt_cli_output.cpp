/*
 * Turns log lines, test results and probe findings into the bytes the command line prints, each
 * piece ending in a newline. Text goes through zt_text::printable and comes out plain or between
 * terminal colour codes; JSON comes out as one compact object per line, so a reader can split the
 * stream on newlines. The functions keep no state: the caller picks the form and passes in all
 * that is reported. Line and result objects share one helper for the controller status, so both
 * leave its keys out under the same rule.
 */
#include "zt_cli_output.h"

#include "zt_hci_status.h"
#include "zt_text.h"

#include "zt_company.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zt_cli {

QString severityName(Severity severity)
{
    // Info leaves the switch and shares the last return, so a value outside the enum also reads
    // "info".
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("error");
    case Severity::Success:
        return QStringLiteral("success");
    case Severity::Echo:
        return QStringLiteral("echo");
    case Severity::Info:
        break;
    }
    return QStringLiteral("info");
}

QByteArray plainLine(const QString &qsText)
{
    return zt_text::printable(qsText).toUtf8() + '\n';
}

QByteArray ansiLine(const QString &qsText, Severity severity)
{
    // Information stays in the terminal's own foreground, as black does on the window's white.
    const char *colour = nullptr;
    switch (severity) {
    case Severity::Error:
        colour = "\033[31m";
        break;
    case Severity::Success:
        colour = "\033[32m";
        break;
    case Severity::Echo:
        colour = "\033[34m";
        break;
    case Severity::Info:
        // Returns before any escape code is added, so an information line is byte for byte what
        // plainLine gives.
        return plainLine(qsText);
    }
    // The reset stands before the newline, so the colour ends with its own line and does not run
    // into the next one or the shell prompt.
    return QByteArray(colour) + zt_text::printable(qsText).toUtf8() + "\033[0m\n";
}

namespace {

void addStatus(QJsonObject *object, int status)
{
    // A status is one byte. The default of -1 means none was reported and adds neither key, while
    // 0 is a status like the others and adds both.
    if (status < 0 || status > 0xFF)
        return;
    object->insert(QStringLiteral("status"), status);
    object->insert(QStringLiteral("status_name"), zt_hci::statusName(quint8(status)));
}

} // namespace

QByteArray jsonLine(const QString &qsText, Severity severity, int status)
{
    // The text is not passed through zt_text::printable here: the JSON writer escapes control
    // characters, so a line break inside the text cannot split the object over two lines.
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("line")},
                       {QStringLiteral("text"), qsText},
                       {QStringLiteral("severity"), severityName(severity)}};
    addStatus(&object, status);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray jsonResult(int exitCode, qint32 i32TestCode, int status, qint64 packets)
{
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("summary")},
                       {QStringLiteral("result"), exitCode},
                       {QStringLiteral("code"), i32TestCode}};
    addStatus(&object, status);
    // 0 is a count and is written; only a negative value, such as the default -1, leaves the key
    // out.
    if (packets >= 0)
        object.insert(QStringLiteral("packets"), packets);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray probeJson(const zt_probe::DeviceInfo &info,
                     const QStringList &lines,
                     int exitCode,
                     zt_serial_line::Interface lineInterface)
{
    // These five keys are present even for a silent device. The groups below depend on the info's
    // flags, so a missing key means the device did not tell, not that the value is zero.
    QJsonObject object{
        {QStringLiteral("type"), QStringLiteral("summary")},
        {QStringLiteral("result"), exitCode},
        {QStringLiteral("answered"), info.answered()},
        {QStringLiteral("interface"), lineInterface == zt_serial_line::Interface::TwoWire
                                          ? QStringLiteral("two-wire")
                                          : QStringLiteral("hci")},
        {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}};
    if (info.hasVersion) {
        object.insert(QStringLiteral("hci_version"), info.hciVersion);
        object.insert(QStringLiteral("hci_version_name"),
                      zt_probe::coreVersionName(info.hciVersion));
        object.insert(QStringLiteral("hci_revision"), info.hciRevision);
        object.insert(QStringLiteral("lmp_version"), info.lmpVersion);
        object.insert(QStringLiteral("lmp_version_name"),
                      zt_probe::coreVersionName(info.lmpVersion));
        object.insert(QStringLiteral("lmp_subversion"), info.lmpSubversion);
        object.insert(QStringLiteral("manufacturer"), info.manufacturer);
        object.insert(QStringLiteral("manufacturer_name"),
                      zt_company::companyName(info.manufacturer));
    }
    if (info.hasAddress)
        object.insert(QStringLiteral("address"), zt_probe::addressText(info.address));
    if (info.hasLeFeatures) {
        // Written as text because many JSON readers hold numbers as doubles, which are exact only
        // up to 2^53. The width is fixed at 16 digits: bit 12 alone gives "0x0000000000001000".
        object.insert(QStringLiteral("le_features"),
                      QStringLiteral("0x%1").arg(info.leFeatures, 16, 16, QLatin1Char('0')));
        // Only a clear Yes gives true; No and Unknown both read false, here and for the coded PHY.
        object.insert(QStringLiteral("le_2m_phy"),
                      zt_probe::phySupport(info, 2) == zt_probe::Support::Yes);
        object.insert(QStringLiteral("le_coded_phy"),
                      zt_probe::phySupport(info, 3) == zt_probe::Support::Yes);
        // The transmitter's stable modulation index: the bit a 2-wire device's features fill.
        object.insert(QStringLiteral("le_stable_modulation_index"),
                      (info.leFeatures & (quint64(1) << 12)) != 0);
    }
    // Only a 2-wire device says these; 0 is a maximum it did not tell.
    if (info.hasMaxValues) {
        // The braced list needs one type for its four pairs, so the four DeviceInfo fields must
        // keep the same integer type.
        for (const auto &[name, value] : {std::make_pair("max_tx_octets", info.maxTxOctets),
                                          std::make_pair("max_tx_time_us", info.maxTxTime),
                                          std::make_pair("max_rx_octets", info.maxRxOctets),
                                          std::make_pair("max_rx_time_us", info.maxRxTime)}) {
            if (value)
                object.insert(QLatin1String(name), int(value));
        }
    }
    if (info.hasCommands) {
        // Each name has three outcomes: true, false, or no key when the support is unknown.
        QJsonObject commands;
        for (const QString &name : zt_hci::bleCommandNames()) {
            zt_hci::BleCommand command;
            zt_hci::bleCommandFromName(name, &command);
            const zt_probe::Support support = zt_probe::bleCommandSupport(info, command);
            // A vendor command is in no list: the probe cannot say.
            if (support != zt_probe::Support::Unknown)
                commands.insert(name, support == zt_probe::Support::Yes);
        }
        object.insert(QStringLiteral("test_commands"), commands);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace zt_cli
