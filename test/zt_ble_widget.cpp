#include "zt_ble_widget.h"

#include "zt_hci.h"
#include "zt_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <vector>

namespace {

const QString kSettingsGroup = QStringLiteral("BLE/");
const QString kSingleCarrier = QStringLiteral("single carrier");
constexpr quint8 kSingleCarrierCode = 0xF0;

QStringList channelEntries()
{
    QStringList entries;
    for (int n = 0; n < 40; ++n)
        entries << QStringLiteral("(%1 - %2)").arg(n).arg(2402 + 2 * n);
    return entries;
}

QStringList lengthEntries()
{
    QStringList entries;
    for (int n = 0; n < 256; ++n)
        entries << QStringLiteral("0x%1").arg(n, 0, 16);
    return entries;
}

QStringList payloadEntries()
{
    return {QStringLiteral("PRBS9"),    QStringLiteral("1111000"),  QStringLiteral("10101010"),
            QStringLiteral("PRBS15"),   QStringLiteral("11111111"), QStringLiteral("00000000"),
            QStringLiteral("00001111"), QStringLiteral("01010101")};
}

QStringList receiverPhyEntries()
{
    return {QStringLiteral("LE 1M PHY"), QStringLiteral("LE 2M PHY"),
            QStringLiteral("LE Coded PHY")};
}

QStringList transmitterPhyEntries()
{
    return {QStringLiteral("LE 1M PHY"), QStringLiteral("LE 2M PHY"),
            QStringLiteral("LE Coded PHY with S=8"), QStringLiteral("LE Coded PHY with S=2")};
}

QStringList powerEntries()
{
    QStringList entries;
    for (int n = 0; n <= 10; ++n)
        entries << QString::number(n);
    return entries;
}

void refill(QComboBox *list, const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(0);
}

// A text that is no entry leaves the list as it is.
void selectText(QComboBox *list, const QString &qsText)
{
    const int index = list->findText(qsText);
    if (index >= 0)
        list->setCurrentIndex(index);
}

quint8 position(const QComboBox *list)
{
    return quint8(qMax(0, list->currentIndex()));
}

QColor infoColour()
{
    return QColor(QStringLiteral("black"));
}

} // namespace

QString zt_ble_widget::Row::name() const
{
    return label->text().trimmed();
}

zt_ble_widget::zt_ble_widget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_commandRow = addRow(layout, QStringLiteral("    Command_Type"), zt_hci::bleCommandNames());
    m_channelRow = addRow(layout, QStringLiteral("        ch_index"), channelEntries());
    m_lengthRow = addRow(layout, QStringLiteral("len_of_test_data"), lengthEntries());
    m_payloadRow = addRow(layout, QStringLiteral(" Package_Payload"), payloadEntries());
    m_phyRow = addRow(layout, QStringLiteral("             PHY"), receiverPhyEntries());
    m_modulationRow = addRow(layout, QStringLiteral("Modulation_Index"),
                             {QStringLiteral("standard"), QStringLiteral("stable")});
    m_powerRow = addRow(layout, QStringLiteral("  Transmit_Power"), powerEntries());

    connect(m_commandRow.list, &QComboBox::currentTextChanged, this,
            &zt_ble_widget::commandTypeChanged, Qt::QueuedConnection);
    for (const Row *row :
         {&m_commandRow, &m_channelRow, &m_lengthRow, &m_payloadRow, &m_phyRow, &m_modulationRow})
        row->list->setCurrentIndex(0);

    // Anyone emitting the short form means an information line.
    connect(this, QOverload<QString>::of(&zt_ble_widget::testMessage), this,
            [this](const QString &qsText) { emit testMessage(qsText, infoColour()); });

    restoreChoices();
    commandTypeChanged(QStringLiteral("RX_TEST_CMD"));
}

zt_ble_widget::~zt_ble_widget()
{
    // Destroyed before the restored command type was configured: settle it first, so the
    // stored choices are written back rather than the placeholder entries.
    if (m_restorePending)
        commandTypeChanged(m_commandRow.list->currentText());

    for (const Row *row : {&m_commandRow, &m_channelRow, &m_lengthRow, &m_payloadRow, &m_phyRow,
                           &m_modulationRow, &m_powerRow})
        writeSetting(kSettingsGroup + row->name(), row->list->currentText());
}

zt_ble_widget::Row
zt_ble_widget::addRow(QVBoxLayout *layout, const QString &qsLabel, const QStringList &entries)
{
    Row row;
    row.label = new QLabel(qsLabel, this);
    row.list = new QComboBox(this);
    row.list->setEditable(false);
    row.list->addItems(entries);
    row.label->setObjectName(row.name() + QStringLiteral("_label"));
    row.list->setObjectName(row.name());

    auto *line = new QHBoxLayout;
    line->addWidget(row.label);
    line->addWidget(row.list);
    layout->addLayout(line);
    return row;
}

void zt_ble_widget::restoreChoices()
{
    for (const Row *row :
         {&m_commandRow, &m_channelRow, &m_lengthRow, &m_modulationRow, &m_powerRow})
        selectText(row->list, readSetting(kSettingsGroup + row->name()));

    m_restoreCommand = m_commandRow.list->currentText();
    m_restorePhy = readSetting(kSettingsGroup + m_phyRow.name());
    m_restorePayload = readSetting(kSettingsGroup + m_payloadRow.name());
    m_restorePending = true;
}

void zt_ble_widget::applyPendingChoices()
{
    m_restorePending = false;
    selectText(m_phyRow.list, m_restorePhy);
    selectText(m_payloadRow.list, m_restorePayload);
}

void zt_ble_widget::commandTypeChanged(QString qsText)
{
    refill(m_payloadRow.list, payloadEntries());

    zt_hci::BleCommand command;
    if (zt_hci::bleCommandFromName(qsText, &command)) {
        bool channel = false;
        bool length = false;
        bool payload = false;
        bool phy = false;
        bool modulation = false;
        bool power = false;
        switch (command) {
        case zt_hci::BleCommand::RxTest:
            channel = true;
            break;
        case zt_hci::BleCommand::EnRxTest:
            channel = phy = modulation = true;
            refill(m_phyRow.list, receiverPhyEntries());
            break;
        case zt_hci::BleCommand::TxTest:
            channel = length = payload = true;
            refill(m_payloadRow.list, payloadEntries() << kSingleCarrier);
            break;
        case zt_hci::BleCommand::EnTxTest:
            channel = length = payload = phy = true;
            refill(m_phyRow.list, transmitterPhyEntries());
            refill(m_payloadRow.list, payloadEntries() << kSingleCarrier);
            break;
        case zt_hci::BleCommand::TestEnd:
        case zt_hci::BleCommand::LeReset:
            break;
        case zt_hci::BleCommand::PowerTest:
            power = true;
            break;
        }
        m_channelRow.list->setEnabled(channel);
        m_lengthRow.list->setEnabled(length);
        m_payloadRow.list->setEnabled(payload);
        m_phyRow.list->setEnabled(phy);
        m_modulationRow.list->setEnabled(modulation);
        m_powerRow.list->setEnabled(power);
    }

    if (m_restorePending && qsText == m_restoreCommand)
        applyPendingChoices();
}

QString zt_ble_widget::echoLine(const Row &row) const
{
    return QStringLiteral("\t %1: %2").arg(row.name(), row.list->currentText());
}

QByteArray zt_ble_widget::buildCommand()
{
    zt_hci::BleCommand command;
    if (!zt_hci::bleCommandFromName(m_commandRow.list->currentText(), &command))
        return QByteArray();

    zt_hci::BleParameters parameters;
    parameters.channel = position(m_channelRow.list);
    parameters.dataLength = position(m_lengthRow.list);
    parameters.payload = m_payloadRow.list->currentText() == kSingleCarrier
                             ? kSingleCarrierCode
                             : position(m_payloadRow.list);
    parameters.phy = quint8(position(m_phyRow.list) + 1);
    parameters.modulationIndex = position(m_modulationRow.list);
    parameters.power = position(m_powerRow.list);
    const QByteArray frame = zt_hci::bleFrame(command, parameters);

    // The rows whose values the frame carries, in frame order.
    std::vector<const Row *> rows;
    switch (command) {
    case zt_hci::BleCommand::RxTest:
        rows = {&m_channelRow};
        break;
    case zt_hci::BleCommand::EnRxTest:
        rows = {&m_channelRow, &m_phyRow, &m_modulationRow};
        break;
    case zt_hci::BleCommand::TxTest:
        rows = {&m_channelRow, &m_lengthRow, &m_payloadRow};
        break;
    case zt_hci::BleCommand::EnTxTest:
        rows = {&m_channelRow, &m_lengthRow, &m_payloadRow, &m_phyRow};
        break;
    case zt_hci::BleCommand::TestEnd:
    case zt_hci::BleCommand::LeReset:
        break;
    case zt_hci::BleCommand::PowerTest:
        rows = {&m_powerRow};
        break;
    }

    emit testMessage(zt_hci::hexText(frame), QColor(Qt::blue));
    emit testMessage(QStringLiteral("\t TEST BLE"), infoColour());
    if (rows.empty()) {
        emit testMessage(
            QStringLiteral("\t %1:%2").arg(m_commandRow.name(), m_commandRow.list->currentText()),
            infoColour());
    } else {
        emit testMessage(echoLine(m_commandRow), infoColour());
    }
    for (const Row *row : rows)
        emit testMessage(echoLine(*row), infoColour());
    return frame;
}

QByteArray zt_ble_widget::buildExpectedHeader() const
{
    zt_hci::BleCommand command;
    if (!zt_hci::bleCommandFromName(m_commandRow.list->currentText(), &command))
        return QByteArray();
    return zt_hci::bleExpectedHeader(command);
}
