/*
 * Shows the EDR test settings as six lists and turns the current choices into a command frame.
 * Choices are restored when the page is made and stored when it is destroyed. buildCommand()
 * gathers the list positions into one parameter block, which feeds both the lines sent through
 * testMessage and the returned frame. The expected header does not depend on the lists.
 */
#include "zt_edr_widget.h"

#include "zt_hci.h"
#include "zt_page_rows.h"
#include "zt_settings.h"
#include "zt_test_values.h"

#include <QComboBox>
#include <QVBoxLayout>

using zt_page_rows::infoColour;
using zt_page_rows::position;
using zt_test_values::EdrField;

namespace {

const QString kSettingsGroup = QStringLiteral("EDR/");

} // namespace

zt_edr_widget::zt_edr_widget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_modeRow = zt_page_rows::addRow(this, layout, QStringLiteral("          MODE"),
                                     zt_test_values::edrTexts(EdrField::Mode));
    m_channelRow = zt_page_rows::addRow(this, layout, QStringLiteral("       Channel"),
                                        zt_test_values::edrTexts(EdrField::Channel));
    m_powerRow = zt_page_rows::addRow(this, layout, QStringLiteral("Transmit_Power"),
                                      zt_test_values::edrTexts(EdrField::Power));
    m_packetTypeRow = zt_page_rows::addRow(this, layout, QStringLiteral("   Packet_Type"),
                                           zt_test_values::edrTexts(EdrField::PacketType));
    m_hoppingRow = zt_page_rows::addRow(this, layout, QStringLiteral("       Hopping"),
                                        zt_test_values::edrTexts(EdrField::Hopping));
    m_dataTypeRow = zt_page_rows::addRow(this, layout, QStringLiteral("    Data_Types"),
                                         zt_test_values::edrTexts(EdrField::DataType));

    // By signature: the typed form of this QComboBox signal is deprecated in Qt 5.15.
    connect(m_modeRow.list, SIGNAL(currentIndexChanged(QString)), this, SLOT(modeChanged(QString)),
            Qt::QueuedConnection);

    // Anyone emitting the short form means an information line.
    connect(this, QOverload<QString>::of(&zt_edr_widget::testMessage), this,
            [this](const QString &qsText) { emit testMessage(qsText, infoColour()); });

    // Comes after the rows are filled, because a stored choice is looked up by its text in the
    // list.
    reloadChoices();
}

zt_edr_widget::~zt_edr_widget()
{
    // The lists are child widgets, deleted only later by the QWidget destructor, so they can still
    // be read here.
    saveChoices();
}

void zt_edr_widget::reloadChoices()
{
    const std::initializer_list<const Row *> rows
        = {&m_modeRow, &m_channelRow, &m_powerRow, &m_packetTypeRow, &m_hoppingRow, &m_dataTypeRow};
    QStringList keys;
    for (const Row *row : rows)
        keys.append(kSettingsGroup + row->name());
    // The loop below takes the values by position, so there must be one per key, in key order.
    const QStringList stored = readSettings(keys);
    int at = 0;
    // findText() gives -1 for a text the list does not have; qMax turns that into 0, the first
    // entry.
    for (const Row *row : rows)
        row->list->setCurrentIndex(qMax(0, row->list->findText(stored.at(at++))));
}

void zt_edr_widget::saveChoices()
{
    // Texts are stored rather than positions, so a choice survives a reordered list but not a
    // reworded entry.
    QList<QPair<QString, QString>> values;
    for (const Row *row :
         {&m_modeRow, &m_channelRow, &m_powerRow, &m_packetTypeRow, &m_hoppingRow, &m_dataTypeRow})
        values.append({kSettingsGroup + row->name(), row->list->currentText()});
    writeSettings(values);
}

void zt_edr_widget::modeChanged(QString qsText)
{
    Q_UNUSED(qsText)
}

QByteArray zt_edr_widget::buildCommand()
{
    zt_hci::EdrParameters parameters;
    // Must stay in the order of edrFields(), and be no shorter: the loop pairs row i with field i.
    const QList<const Row *> rows{&m_modeRow,       &m_channelRow, &m_powerRow,
                                  &m_packetTypeRow, &m_hoppingRow, &m_dataTypeRow};
    const QList<EdrField> fields = zt_test_values::edrFields();
    for (int i = 0; i < fields.size(); ++i)
        zt_test_values::setEdrParameterCode(&parameters, fields.at(i), position(rows.at(i)->list));
    const QStringList echo = zt_test_values::edrEcho(parameters);
    // The first echo line is blue, the rest have the information colour; all are emitted before
    // the frame is returned.
    for (int i = 0; i < echo.size(); ++i)
        emit testMessage(echo.at(i), i == 0 ? QColor(Qt::blue) : infoColour());
    return zt_hci::edrFrame(parameters);
}

QByteArray zt_edr_widget::buildExpectedHeader() const
{
    return zt_hci::edrExpectedHeader();
}
