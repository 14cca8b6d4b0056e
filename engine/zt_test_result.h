#pragma once

#include "zt_probe.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One test as a value in and a value out: what runners and tools hand the worker and read back,
// instead of setting its members and reading colours and texts.
namespace zt_test_result {

// What a line is; the colour is chosen where the line is shown.
enum class Severity { Info, Success, Error, Echo };

// The log view's colours: black information, dark green success, red errors, blue echoes.
QColor colourOf(Severity severity);

struct Line
{
    QString text;
    Severity severity = Severity::Info;
};

enum class Exchange { Ble, Edr, Probe };

struct Request
{
    // Echoed in the result, so a requester knows its own among a shared worker's results.
    quint64 id = 0;
    Exchange exchange = Exchange::Ble;
    QByteArray command;
    QByteArray expectedHeader;
    // The first frame goes out no earlier than this on the steady clock (zt_awake::steadyNs),
    // the request's own set-up done meanwhile; 0 sends at once. A runner that hands the
    // request over a moment early saves the hand-over at a dwell's end.
    qint64 notBeforeNs = 0;
};

struct Result
{
    // The request's; 0 for a test started through the start signals.
    quint64 id = 0;
    Exchange exchange = Exchange::Ble;
    // As testFinish carries it (0, -1, -51); a probe gives 0.
    qint32 code = 0;
    // The controller status of the last attempt's reply, when it carried one.
    std::optional<quint8> status;
    // LE Test End's count, when the test succeeded with one.
    std::optional<quint16> packetCount;
    // The count stopped at the counter's top: how many came is unknown.
    bool saturated = false;
    // Ended by abortTest().
    bool stopped = false;
    // The last reply that came in any attempt, empty when none did.
    QByteArray reply;
    // When the last frame written began to be handed to the line, on the steady clock; 0 when
    // none was written whole.
    qint64 sentNs = 0;
    // When the last attempt's reply was complete, on the steady clock; 0 when it was not.
    qint64 replyNs = 0;
    // Every line the test showed, in order.
    QList<Line> lines;
    // A probe's findings.
    zt_probe::DeviceInfo device;
};

} // namespace zt_test_result

Q_DECLARE_METATYPE(zt_test_result::Severity)
Q_DECLARE_METATYPE(zt_test_result::Line)
Q_DECLARE_METATYPE(zt_test_result::Request)
Q_DECLARE_METATYPE(zt_test_result::Result)
