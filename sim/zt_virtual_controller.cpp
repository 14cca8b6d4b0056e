/*
 * Simulates a Bluetooth controller on the master side of a pseudo-terminal: an engine object works
 * in its own thread, and a facade serves the caller. Bytes read from the master are cut into HCI
 * packets or 2-wire words, paired with a fault setting, answered by a protocol core and queued as
 * timed chunks that are written back when due. Settings and counters cross the threads under the
 * engine's mutex, while the chunks, parsers and timers are used in the engine's thread. The facade
 * remembers its settings and replays them into each new engine before the thread starts.
 */
#include "zt_virtual_controller.h"

#include "zt_virtual_controller_engine.h"

#include "zt_awake.h"
#include "zt_hci.h"
#include "zt_pty.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <limits>

// Takes ownership of masterFd, which the destructor or closeLine() closes. No timer or notifier is
// made yet, because this runs in the caller's thread and such objects have to be used in the
// thread they live in.
zt_virtual_controller_engine::zt_virtual_controller_engine(int masterFd, QObject *parent)
    : QObject(parent)
    , m_masterFd(masterFd)
{}

zt_virtual_controller_engine::~zt_virtual_controller_engine()
{
    zt_pty::close(m_masterFd);
}

void zt_virtual_controller_engine::begin()
{
    // The clock has to run before the notifier exists, since the first command already needs its
    // elapsed time.
    m_clock.start();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &zt_virtual_controller_engine::flushDue);
    m_chatterTimer = new QTimer(this);
    m_chatterTimer->setSingleShot(true);
    connect(m_chatterTimer, &QTimer::timeout, this, &zt_virtual_controller_engine::chatter);
    m_readNotifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this,
            &zt_virtual_controller_engine::readMaster);
}

// Restarts the allowance of a standing CloseLine: with a value of 2 set now, two more commands are
// answered whatever came before. Queued faults still go first.
void zt_virtual_controller_engine::setFault(Fault fault, int faultValue)
{
    QMutexLocker locker(&m_mutex);
    m_standing = {fault, faultValue};
    m_answeredSinceFault = 0;
}

void zt_virtual_controller_engine::queueFault(Fault fault, int faultValue)
{
    QMutexLocker locker(&m_mutex);
    m_queue.enqueue({fault, faultValue});
}

void zt_virtual_controller_engine::clearFaultQueue()
{
    QMutexLocker locker(&m_mutex);
    m_queue.clear();
}

void zt_virtual_controller_engine::setLeOnly(bool bLeOnly)
{
    QMutexLocker locker(&m_mutex);
    m_core.setLeOnly(bLeOnly);
}

void zt_virtual_controller_engine::setPacketRate(int packetsPerSecond)
{
    QMutexLocker locker(&m_mutex);
    m_core.setPacketRate(packetsPerSecond);
}

void zt_virtual_controller_engine::setFixedCount(int count)
{
    QMutexLocker locker(&m_mutex);
    m_core.setFixedCount(count);
}

void zt_virtual_controller_engine::setIdentity(const zt_controller_identity &identity)
{
    QMutexLocker locker(&m_mutex);
    m_core.setIdentity(identity);
}

void zt_virtual_controller_engine::setAir(zt_sim_air *air, int station)
{
    QMutexLocker locker(&m_mutex);
    m_core.setAir(air, station);
}

// The event count is picked up when the next reply completes; a burst already under way keeps the
// count it has left.
void zt_virtual_controller_engine::setChatter(int events, int gapMs)
{
    QMutexLocker locker(&m_mutex);
    m_chatterEvents = qMax(0, events);
    m_chatterGapMs = qMax(0, gapMs);
}

int zt_virtual_controller_engine::chatterSent() const
{
    QMutexLocker locker(&m_mutex);
    return m_chatterSent;
}

int zt_virtual_controller_engine::commandCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_commandCount;
}

void zt_virtual_controller_engine::readMaster()
{
    char buffer[512];
    const qint64 got = zt_pty::read(m_masterFd, buffer, sizeof buffer);
    // Zero is taken as nothing to read and leaves the notifier on. chatter() relies on this, as it
    // calls here without knowing whether a command waits.
    if (got == 0)
        return;
    if (got < 0) {
        // The slave side is gone for good; a notifier left on would fire without end.
        m_readNotifier->setEnabled(false);
        return;
    }
    bool twoWire = false;
    {
        // The mode is copied and the lock released at once, because the handlers below take the
        // same non-recursive mutex and would deadlock.
        QMutexLocker locker(&m_mutex);
        twoWire = m_twoWireLine;
    }
    if (twoWire) {
        m_words.append(QByteArray(buffer, int(got)));
        quint16 word = 0;
        // The descriptor is tested each round: a command may have closed the line, and words still
        // buffered must then go unanswered.
        while (m_masterFd >= 0 && m_words.takeWord(&word))
            handleWord(word);
        return;
    }
    m_parser.append(QByteArray(buffer, int(got)));
    QByteArray packet;
    while (m_masterFd >= 0 && m_parser.takePacket(&packet))
        handlePacket(packet);
}

void zt_virtual_controller_engine::setTestInterface(zt_serial_line::Interface testInterface)
{
    QMutexLocker locker(&m_mutex);
    const bool twoWire = testInterface == zt_serial_line::Interface::TwoWire;
    // Setting the same interface again keeps the 2-wire setup; only a real change, in either
    // direction, puts a fresh core in place.
    if (twoWire != m_twoWireLine)
        m_twoWire = zt_two_wire_core();
    m_twoWireLine = twoWire;
}

void zt_virtual_controller_engine::handleWord(quint16 word)
{
    FaultSetting fault;
    QByteArray reply;
    m_chatterLeft = 0;
    m_chatterTimer->stop();
    const bool close = nextFault(&fault);
    // The core acts on the word before a fault touches the reply, so its state advances even when
    // the answer is altered or withheld. A command that closes the line never reaches it.
    if (!close) {
        QMutexLocker locker(&m_mutex);
        reply = m_twoWire.answer(&m_core, word, m_clock.elapsed());
    }
    // Emitted with the lock released, and before any reply is written, so frameReceived comes
    // ahead of the matching replySent or lineClosed.
    emit frameReceived(zt_two_wire::frame(word));
    if (close) {
        closeLine();
        return;
    }
    switch (fault.fault) {
    case Fault::WrongHeader:
    case Fault::WrongEventKind: {
        // The other kind, with nothing in it that could pass for the due answer.
        const zt_two_wire::Event event = *zt_two_wire::decodeEvent(reply);
        reply = event.kind == zt_two_wire::EventKind::Status ? zt_two_wire::packetReportFrame(0)
                                                             : zt_two_wire::statusFrame(false);
        break;
    }
    case Fault::ErrorStatus:
        // Only a status event can carry the error, so a due packet report passes unchanged. The
        // fault's value plays no part here.
        if (zt_two_wire::decodeEvent(reply)->kind == zt_two_wire::EventKind::Status)
            reply = zt_two_wire::statusFrame(true);
        break;
    default:
        break;
    }
    sendAnswer(fault, reply);
}

// A queued fault wins over the standing one and returns before the answered count moves, so it
// does not use up a standing CloseLine's allowance. A queued CloseLine closes at once, whatever
// its value. The command that closes the line is counted too.
bool zt_virtual_controller_engine::nextFault(FaultSetting *fault)
{
    QMutexLocker locker(&m_mutex);
    ++m_commandCount;
    if (!m_queue.isEmpty()) {
        *fault = m_queue.dequeue();
        return fault->fault == Fault::CloseLine;
    }
    *fault = m_standing;
    // With a value of 2 the first two commands find counts 0 and 1 and are answered; the third
    // finds 2 and closes. A value of 0 closes on the first.
    const bool close = fault->fault == Fault::CloseLine && m_answeredSinceFault >= fault->value;
    ++m_answeredSinceFault;
    return close;
}

void zt_virtual_controller_engine::handlePacket(const QByteArray &qbaPacket)
{
    FaultSetting fault;
    QByteArray reply;
    // The host speaks again: what the chip had left to say would cross its reply.
    m_chatterLeft = 0;
    m_chatterTimer->stop();
    const bool close = nextFault(&fault);
    if (!close) {
        QMutexLocker locker(&m_mutex);
        reply = m_core.answer(qbaPacket, m_clock.elapsed());
    }
    emit frameReceived(qbaPacket);
    if (close) {
        closeLine();
        return;
    }

    switch (fault.fault) {
    case Fault::WrongHeader:
        // A Command Complete runs 04, 0E, length, packet count, opcode low, opcode high, status;
        // six bytes are needed to reach both opcode bytes.
        if (reply.size() >= 6) {
            reply[4] = 0;
            reply[5] = 0;
        }
        break;
    case Fault::ErrorStatus:
        // Index 6 is the status only in a Command Complete, so other events are left alone. Just
        // the low byte of the value fits: 0x10C would be sent as 0x0C.
        if (reply.size() >= 7 && quint8(reply.at(1)) == 0x0E)
            reply[6] = char(fault.value);
        break;
    case Fault::WrongEventKind:
        // The opcode is rebuilt low byte first, so 03 0C gives 0x0C03 and the Command Status still
        // names the host's command.
        if (reply.size() >= 6 && quint8(reply.at(1)) == zt_hci::CommandCompleteEvent)
            reply = zt_controller_core::commandStatus(
                quint16(quint8(reply.at(4)) | (quint8(reply.at(5)) << 8)), 0);
        break;
    default:
        break;
    }
    sendAnswer(fault, reply);
}

// Applies the faults that concern delivery rather than content. Returning early queues nothing, so
// there is no replySent and no chatter after it either.
void zt_virtual_controller_engine::sendAnswer(const FaultSetting &fault, const QByteArray &qbaReply)
{
    QByteArray reply = qbaReply;
    if (fault.fault == Fault::Silent || reply.isEmpty())
        return;
    if (fault.fault == Fault::TruncatedEvent)
        reply = reply.left(1);
    if (fault.fault == Fault::Garbage) {
        // Bytes that start neither an HCI event nor a 2-wire packet report.
        static const char noise[] = {char(0x5A), char(0x00), char(0x3C)};
        QByteArray garbage;
        // The pattern repeats: a value of 5 gives 5A 00 3C 5A 00. The noise becomes part of the
        // reply that replySent reports.
        const int count = fault.value > 0 ? fault.value : 3;
        for (int i = 0; i < count; ++i)
            garbage.append(noise[i % 3]);
        reply = garbage + reply;
    }

    if (fault.fault == Fault::Split) {
        // Only the last piece carries the whole reply, so replySent fires once. Seven bytes with a
        // gap of 20 go out as bytes 0-1 at once, 2-5 after 20 ms and 6 after 40 ms.
        const int gap = qMax(0, fault.value);
        if (reply.size() <= zt_two_wire::FrameLength) {
            // A 2-wire event: one byte, then the other.
            schedule(0, reply.left(1), QByteArray());
            schedule(gap, reply.mid(1), reply);
        } else if (reply.size() > 6) {
            schedule(0, reply.left(2), QByteArray());
            schedule(gap, reply.mid(2, 4), QByteArray());
            schedule(2 * gap, reply.mid(6), reply);
        } else {
            schedule(0, reply.left(2), QByteArray());
            schedule(gap, reply.mid(2), reply);
        }
    } else {
        schedule(fault.fault == Fault::Late ? qMax(0, fault.value) : 0, reply, reply);
    }
}

void zt_virtual_controller_engine::schedule(qint64 delayMs,
                                            const QByteArray &qbaBytes,
                                            const QByteArray &qbaWhole)
{
    // A reply due at 500 ms holds back one scheduled at 120 ms, which is moved to 500. Comparing
    // with the last chunk is enough because due times never decrease along the queue.
    qint64 due = m_clock.elapsed() + delayMs;
    // Pieces never overtake earlier ones, whatever their own delay.
    if (!m_chunks.isEmpty())
        due = qMax(due, m_chunks.last().dueMs);
    m_chunks.enqueue({due, qbaBytes, qbaWhole});
    flushDue();
}

// Runs from schedule() as well as from the timer, so a chunk without delay leaves within the call
// that queued it.
void zt_virtual_controller_engine::flushDue()
{
    while (!m_chunks.isEmpty() && m_chunks.head().dueMs <= m_clock.elapsed()) {
        const Chunk chunk = m_chunks.dequeue();
        writeMaster(chunk.bytes);
        if (!chunk.wholeReply.isEmpty()) {
            emit replySent(chunk.wholeReply);
            QMutexLocker locker(&m_mutex);
            // A 2-wire line has no event of the chip's own to send.
            m_chatterLeft = m_twoWireLine ? 0 : m_chatterEvents;
            if (m_chatterLeft > 0)
                m_chatterTimer->start(m_chatterGapMs);
        }
    }
    if (m_chunks.isEmpty()) {
        m_timer->stop();
    } else {
        // The head may have fallen due since the loop tested it; the lower bound keeps the
        // interval from going negative.
        m_timer->start(int(qMax<qint64>(0, m_chunks.head().dueMs - m_clock.elapsed())));
    }
}

void zt_virtual_controller_engine::writeMaster(const QByteArray &qbaBytes)
{
    if (m_masterFd < 0)
        return;
    const char *data = qbaBytes.constData();
    qsizetype left = qbaBytes.size();
    while (left > 0) {
        // A write may accept only part of the data, so the loop goes on from where it stopped.
        const qint64 written = zt_pty::write(m_masterFd, data, left);
        // A host that does not read loses what its input queue cannot hold, as on a real UART.
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

void zt_virtual_controller_engine::chatter()
{
    // A command already waiting on the line goes first; it ends the chatter.
    readMaster();
    // Tested after the read, because a command handled there can close the line or clear the
    // remaining count.
    if (m_masterFd < 0 || m_chatterLeft <= 0)
        return;
    // A vendor-specific event, as a chip's own reports look on the line.
    static const QByteArray event = QByteArray::fromHex("04ff035aa501");
    writeMaster(event);
    --m_chatterLeft;
    {
        QMutexLocker locker(&m_mutex);
        ++m_chatterSent;
    }
    if (m_chatterLeft > 0)
        m_chatterTimer->start(m_chatterGapMs);
}

// The notifier goes before the descriptor is closed, so it never watches a dead one. Pending
// chunks are dropped unsent, and -1 ends the loops in readMaster() and disables writeMaster(). The
// engine itself lives on until stop().
void zt_virtual_controller_engine::closeLine()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    m_chunks.clear();
    m_timer->stop();
    m_chatterTimer->stop();
    m_chatterLeft = 0;
    zt_pty::close(m_masterFd);
    m_masterFd = -1;
    emit lineClosed();
}

zt_virtual_controller::zt_virtual_controller(QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("virtual controller"));
}

zt_virtual_controller::~zt_virtual_controller()
{
    stop();
}

bool zt_virtual_controller::start()
{
    // Starting a running controller replaces its line, so the port path has to be asked for again.
    stop();
    zt_pty::Pair pair;
    if (!zt_pty::open(&pair, nullptr))
        return false;
    // Our own slave descriptor stays open: without any, reads on the master fail with EIO
    // between two users of the port.
    m_slaveFd = pair.slaveFd;
    m_portPath = pair.slavePath;

    // Made without a parent, since an object that has one cannot be moved to another thread;
    // stop() sees to its deletion.
    m_engine = new zt_virtual_controller_engine(pair.masterFd);
    m_engine->moveToThread(&m_thread);
    connect(m_engine, &zt_virtual_controller_engine::frameReceived, this,
            &zt_virtual_controller::frameReceived);
    connect(m_engine, &zt_virtual_controller_engine::replySent, this,
            &zt_virtual_controller::replySent);
    connect(m_engine, &zt_virtual_controller_engine::lineClosed, this,
            &zt_virtual_controller::lineClosed);
    // Everything is set before the thread runs, so the very first command meets the complete
    // configuration.
    m_engine->setFault(m_fault, m_faultValue);
    m_engine->setLeOnly(m_leOnly);
    m_engine->setPacketRate(m_packetRate);
    m_engine->setFixedCount(m_fixedCount);
    m_engine->setChatter(m_chatterEvents, m_chatterGapMs);
    m_engine->setIdentity(m_identity);
    m_engine->setAir(m_air.get(), m_station);
    m_engine->setTestInterface(m_testInterface);
    m_thread.start();
    // Blocks until the notifier is in place, so the port is being watched when start() returns.
    QMetaObject::invokeMethod(m_engine, &zt_virtual_controller_engine::begin,
                              Qt::BlockingQueuedConnection);
    if (m_alwaysAwake)
        setAlwaysAwake(true);
    return true;
}

void zt_virtual_controller::stop()
{
    // The order matters: deletion is posted, the event loop told to quit, and the wait ensures the
    // engine is gone before the slave side closes or the members it uses are destroyed.
    if (m_engine) {
        // Deleted by the thread as it finishes, so its notifier and timer go in their own
        // thread.
        m_engine->deleteLater();
        m_engine = nullptr;
        m_thread.quit();
        m_thread.wait();
    }
    if (m_slaveFd >= 0) {
        zt_pty::close(m_slaveFd);
        m_slaveFd = -1;
    }
    m_portPath.clear();
}

bool zt_virtual_controller::isRunning() const
{
    // Stays true after a CloseLine fault has closed the line, until stop() is called.
    return m_engine != nullptr;
}

QString zt_virtual_controller::portPath() const
{
    return m_portPath;
}

void zt_virtual_controller::setFault(Fault fault, int faultValue)
{
    m_fault = fault;
    m_faultValue = faultValue;
    if (m_engine)
        m_engine->setFault(fault, faultValue);
}

void zt_virtual_controller::queueFault(Fault fault, int faultValue)
{
    // Not remembered for a later start: without a running engine the fault is dropped.
    if (m_engine)
        m_engine->queueFault(fault, faultValue);
}

void zt_virtual_controller::clearFaultQueue()
{
    if (m_engine)
        m_engine->clearFaultQueue();
}

void zt_virtual_controller::setLeOnly(bool bLeOnly)
{
    m_leOnly = bLeOnly;
    if (m_engine)
        m_engine->setLeOnly(bLeOnly);
}

void zt_virtual_controller::setPacketRate(int packetsPerSecond)
{
    m_packetRate = packetsPerSecond;
    if (m_engine)
        m_engine->setPacketRate(packetsPerSecond);
}

void zt_virtual_controller::setFixedCount(int count)
{
    m_fixedCount = count;
    if (m_engine)
        m_engine->setFixedCount(count);
}

void zt_virtual_controller::setChatter(int events, int gapMs)
{
    m_chatterEvents = events;
    m_chatterGapMs = gapMs;
    if (m_engine)
        m_engine->setChatter(events, gapMs);
}

int zt_virtual_controller::chatterSent() const
{
    // The counters live in the engine, so they read 0 once stopped and begin again with each
    // start().
    return m_engine ? m_engine->chatterSent() : 0;
}

int zt_virtual_controller::commandCount() const
{
    return m_engine ? m_engine->commandCount() : 0;
}

void zt_virtual_controller::setIdentity(const zt_controller_identity &identity)
{
    m_identity = identity;
    if (m_engine)
        m_engine->setIdentity(identity);
}

void zt_virtual_controller::setTestInterface(zt_serial_line::Interface testInterface)
{
    m_testInterface = testInterface;
    if (m_engine)
        m_engine->setTestInterface(testInterface);
}

void zt_virtual_controller::setAlwaysAwake(bool bAwake)
{
    m_alwaysAwake = bAwake;
    if (!m_engine)
        return;
    // Posted because the awake timer must be handled in the engine's thread. The lambda keeps its
    // own copy of the pointer, as stop() may clear m_engine first. The largest deadline means no
    // end, while 0 is already past and stops the timer.
    QMetaObject::invokeMethod(m_engine, [engine = m_engine, bAwake] {
        zt_awake::keepThreadAwake(engine, bAwake ? std::numeric_limits<qint64>::max() : 0);
    });
}

void zt_virtual_controller::setAir(std::shared_ptr<zt_sim_air> air, int station)
{
    m_air = std::move(air);
    m_station = station;
    if (m_engine)
        m_engine->setAir(m_air.get(), station);
}
