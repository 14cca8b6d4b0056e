/*
 * Shows what is known of the device on the port, with a button to ask it. The owner reports each
 * stage through clear(), setProbing() and setInfo(), which record the state and leave the display
 * to showState(). The panel does not probe by itself: a click only emits probeRequested().
 */
#include "zt_device_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

zt_device_panel::zt_device_panel(QWidget *parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("devicePanel"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("deviceText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_probeButton = new QPushButton(this);
    m_probeButton->setObjectName(QStringLiteral("probeButton"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_probeButton, 0, Qt::AlignHCenter);
    connect(m_probeButton, &QPushButton::clicked, this, &zt_device_panel::probeRequested);
    retranslate();
}

// Drops the old info as well, so that nothing of the previous device is kept once the port is
// closed.
void zt_device_panel::clear()
{
    m_state = State::Closed;
    m_info = zt_probe::DeviceInfo();
    showState();
}

void zt_device_panel::setProbing()
{
    m_state = State::Probing;
    showState();
}

void zt_device_panel::setInfo(const zt_probe::DeviceInfo &info)
{
    m_state = State::Probed;
    m_info = info;
    showState();
}

// The button's tooltip and the text of a probed device both depend on the interface, so both are
// set again.
void zt_device_panel::setTestInterface(zt_serial_line::Interface lineInterface)
{
    m_interface = lineInterface;
    retranslate();
}

QString zt_device_panel::text() const
{
    return m_text->text();
}

void zt_device_panel::retranslate()
{
    setTitle(tr("Device"));
    m_probeButton->setText(tr("Probe"));
    m_probeButton->setToolTip(
        m_interface == zt_serial_line::Interface::TwoWire
            ? tr("Ask the device for its test features and its longest test packets")
            : tr("Ask the device for its version, address and supported commands"));
    showState();
}

// Builds the text anew from the state, the info and the interface, which is why a change of
// language can simply call it again.
void zt_device_panel::showState()
{
    // Disabled only while an answer is awaited, so a second click cannot ask again meanwhile.
    m_probeButton->setEnabled(m_state != State::Probing);
    switch (m_state) {
    case State::Closed:
        m_text->setText(tr("Open a port to see which device is on it."));
        break;
    case State::Probing:
        m_text->setText(tr("Asking the device..."));
        break;
    case State::Probed: {
        // A probe without an answer also ends in this state and shows a single line saying so; the
        // 2-wire note is added only to a real answer.
        QStringList lines = m_info.answered() ? zt_probe::describe(m_info)
                                              : QStringList{zt_probe::noAnswerLine()};
        if (m_interface == zt_serial_line::Interface::TwoWire && m_info.answered())
            lines << tr("Over 2-wire the version, address and command list cannot be asked");
        m_text->setText(lines.join(QLatin1Char('\n')));
        break;
    }
    }
}
