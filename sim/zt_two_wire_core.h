#pragma once

#include "zt_two_wire.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class zt_controller_core;

// What a 2-wire device answers to one command, without any I/O. The test itself runs in the
// HCI controller core (the same receiver counts, the same shared air), driven by the HCI frame
// the 2-wire command and the setup in place stand for; the setup commands, the feature and
// maximum reads are answered here from the core's identity. A report's count saturates at
// 32767 where the HCI one goes on to 0xFFFF.
class zt_two_wire_core
{
public:
    // The event (two bytes) answering the command word.
    QByteArray answer(zt_controller_core *core, quint16 word, qint64 i64NowMs);

    const zt_two_wire::SetupState &setup() const { return m_setup; }
    // Feature bits and maximum values the device reports, from what the identity allows.
    static quint16 featureBits(const zt_controller_core &core);
    static quint32 maximum(const zt_controller_core &core, zt_two_wire::Maximum maximum);

private:
    QByteArray runHci(zt_controller_core *core, const QByteArray &qbaHci, qint64 i64NowMs);
    bool setupAllowed(const zt_controller_core &core, quint16 word) const;

    zt_two_wire::SetupState m_setup;
};

// Names 2-wire traffic in words as it goes by, following the setup so a transmitter test's
// length and payload read as the device takes them, and naming reads' answers.
class zt_two_wire_describer
{
public:
    QString command(const QByteArray &qbaFrame);
    QString event(const QByteArray &qbaFrame);

private:
    zt_two_wire::SetupState m_setup;
    quint16 m_lastCommand = 0;
    bool m_hasCommand = false;
};
