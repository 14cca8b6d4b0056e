#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <random>

// The radio medium two or more virtual controllers share: a receiver counts the packets a
// transmitter on the same channel and PHY sent while both ran, at the LE test packet interval,
// each lost with the channel's probability. Called from the controllers' threads.
class zt_sim_air
{
public:
    static constexpr int ChannelCount = 40;

    explicit zt_sim_air(quint32 seed = 1);

    // Loss probability 0..1 per channel.
    void setLoss(const QVector<double> &loss);
    QVector<double> loss() const;
    // "0-39:0.01,17:0.6": channel lists (as a sweep takes them) with a probability after the
    // last colon; later items override earlier ones, channels not named lose nothing.
    static bool parseLoss(const QString &qsText, QVector<double> *loss, QString *qsError);

    // PHY codes as in the HCI test commands: transmitter 1..4, receiver 1..3 (3 coded, any S).
    void startTransmitter(int station, int channel, int phy, int dataLength);
    void startReceiver(int station, int channel, int phy);
    // Ends the station's test; a receiver's count (saturating at 0xFFFF), 0 for anything else.
    quint16 endTest(int station);
    bool isTesting(int station) const;
    // Packets the station's transmitter has sent so far (or sent in its last test).
    qint64 packetsSent(int station) const;

private:
    struct Transmission
    {
        int station = 0;
        int channel = 0;
        int phy = 1;
        qint64 intervalUs = 625;
        qint64 startUs = 0;
        qint64 endUs = -1; // -1 while running
    };
    struct Reception
    {
        int station = 0;
        int channel = 0;
        int phy = 1;
        qint64 startUs = 0;
    };

    qint64 nowUs() const;
    void endLocked(int station, qint64 nowUs);
    quint16 countLocked(const Reception &rx, qint64 endUs);

    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    std::mt19937 m_random;
    QVector<double> m_loss;
    QList<Transmission> m_transmissions; // running and recent ones
    QList<Reception> m_receptions;       // running ones
};
