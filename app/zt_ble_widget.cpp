/*
 * Lets the user choose an LE test command with its parameters and turns the choice into an HCI
 * frame. The command governs the page: changing it refills the payload list, for the enhanced
 * commands also the PHY list, and enables the rows the command uses. Each such change ends in
 * applyDeviceInfo(), which greys out what the probed device or the chosen interface cannot do.
 * Choices are kept in the settings by their text; PHY and payload are restored only once the lists
 * have been filled for the stored command.
 */
#include "zt_ble_widget.h"

#include "zt_hci.h"
#include "zt_page_rows.h"
#include "zt_settings.h"
#include "zt_test_values.h"
#include "zt_two_wire.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

using zt_page_rows::infoColour;
using zt_page_rows::position;
using zt_test_values::BleField;

namespace {

const QString kSettingsGroup = QStringLiteral("BLE/");
// Unless the list's signals are blocked, clearing and filling it reports index changes, so the
// slots connected to it run during the refill.
void refill(QComboBox *list, const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(0);
}

// Greys out an entry, with the reason as its tooltip; an empty reason offers it again.
void offerEntry(QComboBox *list, int index, const QString &qsReason)
{
    // Nothing is touched when the entry already has the wanted state, so applyDeviceInfo() can be
    // run again cheaply.
    auto *model = qobject_cast<QStandardItemModel *>(list->model());
    QStandardItem *item = model ? model->item(index) : nullptr;
    if (!item || (item->isEnabled() == qsReason.isEmpty() && item->toolTip() == qsReason))
        return;
    // A changed item reads to the list as a new current text, which would refill the page.
    const QSignalBlocker blocker(list);
    item->setEnabled(qsReason.isEmpty());
    item->setToolTip(qsReason);
}

// The list's own tooltip tells why its current entry will be refused.
void explainCurrent(QComboBox *list)
{
    list->setToolTip(list->itemData(list->currentIndex(), Qt::ToolTipRole).toString());
}

// A refusal as a tooltip: the reason without its "ERROR: ".
QString reasonText(const QString &qsRefusal)
{
    const QString prefix = QStringLiteral("ERROR: ");
    return qsRefusal.startsWith(prefix) ? qsRefusal.mid(prefix.size()) : qsRefusal;
}

// A text that is no entry leaves the list as it is.
void selectText(QComboBox *list, const QString &qsText)
{
    const int index = list->findText(qsText);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

// The rows are filled before any signal is connected. The order at the end matters too: the stored
// choices are read first, then the page is configured, since configuring is what applies the
// waiting PHY and payload.
zt_ble_widget::zt_ble_widget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_commandRow = zt_page_rows::addRow(this, layout, QStringLiteral("    Command_Type"),
                                        zt_hci::bleCommandNames());
    m_channelRow = zt_page_rows::addRow(this, layout, QStringLiteral("        ch_index"),
                                        zt_test_values::bleChannelTexts());
    m_lengthRow = zt_page_rows::addRow(this, layout, QStringLiteral("len_of_test_data"),
                                       zt_test_values::bleLengthTexts());
    m_payloadRow
        = zt_page_rows::addRow(this, layout, QStringLiteral(" Package_Payload"),
                               zt_test_values::blePayloadTexts(zt_hci::BleCommand::RxTest));
    m_phyRow = zt_page_rows::addRow(this, layout, QStringLiteral("             PHY"),
                                    zt_test_values::blePhyTexts(zt_hci::BleCommand::EnRxTest));
    m_modulationRow = zt_page_rows::addRow(this, layout, QStringLiteral("Modulation_Index"),
                                           zt_test_values::bleModulationTexts());
    m_powerRow = zt_page_rows::addRow(this, layout, QStringLiteral("  Transmit_Power"),
                                      zt_test_values::blePowerTexts());

    // Queued, so a change of command configures the page only when control returns to the event
    // loop. Code that needs the result at once calls commandTypeChanged() itself.
    connect(m_commandRow.list, &QComboBox::currentTextChanged, this,
            &zt_ble_widget::commandTypeChanged, Qt::QueuedConnection);
    resetChoices();

    // Anyone emitting the short form means an information line.
    connect(this, QOverload<QString>::of(&zt_ble_widget::testMessage), this,
            [this](const QString &qsText) { emit testMessage(qsText, infoColour()); });

    for (QComboBox *list : {m_commandRow.list, m_phyRow.list, m_payloadRow.list, m_lengthRow.list})
        connect(list, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [list] { explainCurrent(list); });
    // Over 2-wire the payload 11111111 goes on the Coded PHY only.
    connect(m_phyRow.list, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { applyDeviceInfo(); });

    restoreChoices();
    // If this is the stored command, the waiting PHY and payload are selected here. For another
    // stored command they wait for the queued call that its selection has posted.
    commandTypeChanged(QStringLiteral("RX_TEST_CMD"));
}

zt_ble_widget::~zt_ble_widget()
{
    // Destroyed before the restored command type was configured: settle it first, so the
    // stored choices are written back rather than the placeholder entries.
    saveChoices();
}

void zt_ble_widget::saveChoices()
{
    if (m_restorePending)
        commandTypeChanged(m_commandRow.list->currentText());

    QList<QPair<QString, QString>> values;
    for (const Row *row : {&m_commandRow, &m_channelRow, &m_lengthRow, &m_payloadRow, &m_phyRow,
                           &m_modulationRow, &m_powerRow})
        values.append({kSettingsGroup + row->name(), row->list->currentText()});
    writeSettings(values);
}

void zt_ble_widget::resetChoices()
{
    for (const Row *row : {&m_commandRow, &m_channelRow, &m_lengthRow, &m_payloadRow, &m_phyRow,
                           &m_modulationRow, &m_powerRow})
        row->list->setCurrentIndex(0);
}

void zt_ble_widget::reloadChoices()
{
    {
        // Settled here and now rather than through the queued change of the command.
        const QSignalBlocker blocker(m_commandRow.list);
        // The PHY list as a new page has it, whatever command it was filled for.
        refill(m_phyRow.list, zt_test_values::blePhyTexts(zt_hci::BleCommand::EnRxTest));
        resetChoices();
        restoreChoices();
    }
    // restoreChoices() has just noted this same command text, so the stored PHY and payload are
    // selected within this call and nothing is left waiting.
    commandTypeChanged(m_commandRow.list->currentText());
}

// Selects the rows whose entries do not depend on the command and only notes the texts of PHY and
// payload. The answers are read by position, in the order of the keys: 0 to 4 for the rows of the
// list, 5 for PHY, 6 for payload. A new row must therefore enter the keys and the reading in the
// same place.
void zt_ble_widget::restoreChoices()
{
    const std::initializer_list<const Row *> rows
        = {&m_commandRow, &m_channelRow, &m_lengthRow, &m_modulationRow, &m_powerRow};
    QStringList keys;
    for (const Row *row : rows)
        keys.append(kSettingsGroup + row->name());
    keys << kSettingsGroup + m_phyRow.name() << kSettingsGroup + m_payloadRow.name();
    const QStringList stored = readSettings(keys);
    int at = 0;
    for (const Row *row : rows)
        selectText(row->list, stored.at(at++));

    m_restoreCommand = m_commandRow.list->currentText();
    m_restorePhy = stored.at(at++);
    m_restorePayload = stored.at(at);
    m_restorePending = true;
}

void zt_ble_widget::applyPendingChoices()
{
    // Cleared so that the stored texts are used once; otherwise a later return to this command
    // would override what the user has chosen since.
    m_restorePending = false;
    selectText(m_phyRow.list, m_restorePhy);
    selectText(m_payloadRow.list, m_restorePayload);
}

// Works in a fixed order: fill the lists, enable the rows, select the waiting texts, then grey
// out. Selecting earlier would be undone by the refill, and refilled entries start without any
// greying. An unknown name gets the payloads of RxTest and leaves the PHY list and the enabled
// rows as they were.
void zt_ble_widget::commandTypeChanged(QString qsText)
{
    zt_hci::BleCommand command;
    const bool known = zt_hci::bleCommandFromName(qsText, &command);
    refill(m_payloadRow.list,
           zt_test_values::blePayloadTexts(known ? command : zt_hci::BleCommand::RxTest));
    if (known) {
        // Only the enhanced commands choose a PHY; the others keep the list as it is.
        if (command == zt_hci::BleCommand::EnRxTest || command == zt_hci::BleCommand::EnTxTest)
            refill(m_phyRow.list, zt_test_values::blePhyTexts(command));
        const QList<BleField> fields = zt_test_values::bleFields(command);
        for (const BleField field : allFields())
            rowFor(field)->list->setEnabled(fields.contains(field));
    }

    if (m_restorePending && qsText == m_restoreCommand)
        applyPendingChoices();
    applyDeviceInfo();
}

void zt_ble_widget::setDeviceInfo(const zt_probe::DeviceInfo &info)
{
    m_deviceInfo = info;
    applyDeviceInfo();
}

void zt_ble_widget::setTestInterface(zt_serial_line::Interface lineInterface)
{
    if (m_interface == lineInterface)
        return;
    m_interface = lineInterface;
    applyDeviceInfo();
}

// Goes through the entries of four lists and gives each the first reason found against it, the
// device's before the interface's. Only the entries change, not the selection: a current entry
// that becomes grey stays chosen, and the list's tooltip then tells why. It must run again
// whenever the device info, the interface, the command or the PHY changes.
void zt_ble_widget::applyDeviceInfo()
{
    QComboBox *commands = m_commandRow.list;
    for (int i = 0; i < commands->count(); ++i) {
        zt_hci::BleCommand command;
        if (!zt_hci::bleCommandFromName(commands->itemText(i), &command))
            continue;
        QString reason = zt_probe::commandReason(m_deviceInfo, command);
        if (reason.isEmpty())
            reason = interfaceReason(command, std::nullopt, 0);
        offerEntry(commands, i, reason);
    }
    zt_hci::BleCommand current;
    const bool known = zt_hci::bleCommandFromName(commands->currentText(), &current);
    QComboBox *phys = m_phyRow.list;
    for (int i = 0; i < phys->count(); ++i) {
        // Without a known command there is no table to ask, so the index is mapped directly, the
        // first entry giving code 1.
        const quint8 phy
            = known ? zt_test_values::bleCodeForIndex(current, BleField::Phy, i) : quint8(i + 1);
        QString reason = zt_probe::phyReason(m_deviceInfo, phy);
        if (reason.isEmpty() && known)
            reason = interfaceReason(current, BleField::Phy, i);
        offerEntry(phys, i, reason);
    }
    QComboBox *payloads = m_payloadRow.list;
    for (int i = 0; i < payloads->count(); ++i)
        offerEntry(payloads, i, known ? interfaceReason(current, BleField::Payload, i) : QString());
    QComboBox *lengths = m_lengthRow.list;
    // The index itself is taken as the length in octets. With a longest packet of 37, entries 0 to
    // 37 are offered and 38 onwards are grey.
    for (int i = 0; i < lengths->count(); ++i)
        offerEntry(lengths, i, lengthReason(i));
    for (QComboBox *list : {commands, phys, payloads, lengths})
        explainCurrent(list);
}

// Builds a trial frame and returns the translator's refusal, empty when the frame can go. The
// given field takes the entry at index; the command's other fields take their current entries or,
// without bCurrentOthers, their first ones. With no field given, this tests the command alone.
QString zt_ble_widget::twoWireRefusal(zt_hci::BleCommand command,
                                      std::optional<BleField> field,
                                      int index,
                                      bool bCurrentOthers) const
{
    zt_hci::BleParameters parameters;
    for (const BleField each : zt_test_values::bleFields(command)) {
        int at = 0;
        if (field && each == *field)
            at = index;
        else if (bCurrentOthers)
            at = position(rowFor(each)->list);
        zt_test_values::setBleParameterCode(&parameters, each,
                                            zt_test_values::bleCodeForIndex(command, each, at));
    }
    // The same translation the worker makes of the frame, so the page greys out exactly what it
    // would refuse.
    return zt_two_wire::translateHci(zt_hci::bleFrame(command, parameters)).refusal;
}

// On HCI nothing is refused. On 2-wire, suppose the payload 11111111 is chosen and a PHY is
// refused because of it: the first trial fails, but if that PHY goes with the first payload entry
// the second one passes, and the PHY stays offered. Otherwise the user could not get from one
// valid pair to another.
QString zt_ble_widget::interfaceReason(zt_hci::BleCommand command,
                                       std::optional<BleField> field,
                                       int index) const
{
    if (m_interface != zt_serial_line::Interface::TwoWire)
        return QString();
    const QString commandRefusal = twoWireRefusal(command, std::nullopt, 0, false);
    if (!field)
        return reasonText(commandRefusal);
    // A command that cannot go at all says so in its own entry.
    if (!commandRefusal.isEmpty() || !zt_test_values::bleFields(command).contains(*field))
        return QString();
    const QString withCurrent = twoWireRefusal(command, field, index, true);
    // The second trial is made only after the first was refused. The text shown is that of the
    // first, which fits the choices now on the page.
    if (withCurrent.isEmpty() || twoWireRefusal(command, field, index, false).isEmpty())
        return QString();
    return reasonText(withCurrent);
}

QString zt_ble_widget::lengthReason(int length) const
{
    // A maximum of 0 is treated like no answer, so it does not grey out the whole list.
    const quint16 longest = m_deviceInfo.maxTxOctets;
    if (!m_deviceInfo.hasMaxValues || longest == 0 || length <= longest)
        return QString();
    return tr("The device's longest test packet is %1 octets").arg(longest);
}

// Only the command and the PHY chosen on the page reach this check; the payload, the length and
// the interface play no part. An unknown command also gives an empty text, the same as a choice
// that may go.
QString zt_ble_widget::refusal() const
{
    zt_hci::BleCommand command;
    if (!zt_hci::bleCommandFromName(m_commandRow.list->currentText(), &command))
        return QString();
    zt_hci::BleParameters parameters;
    parameters.phy
        = zt_test_values::bleCodeForIndex(command, BleField::Phy, position(m_phyRow.list));
    return zt_probe::refusal(m_deviceInfo, command, parameters);
}

QList<BleField> zt_ble_widget::allFields()
{
    return {BleField::Channel, BleField::Length,          BleField::Payload,
            BleField::Phy,     BleField::ModulationIndex, BleField::Power};
}

// The return after the switch serves only a value outside the enumeration. A new field needs its
// own case, or it would silently use the channel row.
const zt_ble_widget::Row *zt_ble_widget::rowFor(BleField field) const
{
    switch (field) {
    case BleField::Channel:
        return &m_channelRow;
    case BleField::Length:
        return &m_lengthRow;
    case BleField::Payload:
        return &m_payloadRow;
    case BleField::Phy:
        return &m_phyRow;
    case BleField::ModulationIndex:
        return &m_modulationRow;
    case BleField::Power:
        return &m_powerRow;
    }
    return &m_channelRow;
}

// Takes the position of each row, including those disabled for this command, and converts it to a
// code for the command. An unknown command returns an empty array before anything is logged, so
// callers must check for that. The log gets the first echo line in blue and the rest in the
// information colour.
QByteArray zt_ble_widget::buildCommand()
{
    zt_hci::BleCommand command;
    if (!zt_hci::bleCommandFromName(m_commandRow.list->currentText(), &command))
        return QByteArray();

    zt_hci::BleParameters parameters;
    for (const BleField field : allFields()) {
        const quint8 code
            = zt_test_values::bleCodeForIndex(command, field, position(rowFor(field)->list));
        zt_test_values::setBleParameterCode(&parameters, field, code);
    }
    const QStringList echo = zt_test_values::bleEcho(command, parameters);
    for (int i = 0; i < echo.size(); ++i)
        emit testMessage(echo.at(i), i == 0 ? QColor(Qt::blue) : infoColour());
    return zt_hci::bleFrame(command, parameters);
}

QByteArray zt_ble_widget::buildExpectedHeader() const
{
    zt_hci::BleCommand command;
    if (!zt_hci::bleCommandFromName(m_commandRow.list->currentText(), &command))
        return QByteArray();
    return zt_hci::bleExpectedHeader(command);
}
