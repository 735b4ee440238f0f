/*
 * Lets TrafficMix produce frames from fixed seeds and judges them with predicates defined here.
 * run() is the common source: it turns a bus, a traffic kind, a seed and a number of events into a
 * list of frames. soundKnx and soundScs ask whether a frame is well formed, knxDecodable and
 * scsDecodable whether a decoder would act on it. The two questions are independent: undecodable
 * traffic has to pass the first and fail the second. The last slot checks the number encoding of
 * KnxValues::float16 by itself.
 */
#include "trafficmix.h"

#include <QSet>
#include <QTest>

// The traffic mixes, checked against the bus rules written out here: KNX check byte the inverted XOR of the
// bytes before it, SCS check byte the XOR of the bytes between start and check byte; and against the filter
// that the tool's decoders apply before they look at a frame.
namespace {

// The one-byte answers on the KNX bus: CC acknowledge, 0C not acknowledged, C0 busy. The size is
// tested first, so an empty array is not indexed.
bool knxAck(const QByteArray &t)
{
    return t.size() == 1 && (quint8(t[0]) == 0xCC || quint8(t[0]) == 0x0C || quint8(t[0]) == 0xC0);
}

bool soundKnx(const QByteArray &t)
{
    if (knxAck(t))
        return true;
    // The check byte goes into the XOR too. As it is the inverse of the XOR before it, a sound
    // frame ends at FF: D4 ^ 2B = FF.
    quint8 x = 0;
    for (char c : t)
        x ^= quint8(c);
    // Anything under eight bytes leaves here, so bytes 5 and 6 exist below.
    if (t.size() < 8 || x != 0xFF)
        return false;
    // The top bit of the control byte tells the layout. BC has it set and keeps its length in the
    // low nibble of byte 5, so E1 means 8 + 1 = 9 bytes; 3C has it clear and uses all of byte 6.
    const bool standard = quint8(t[0]) & 0x80;
    return standard ? t.size() == 8 + (quint8(t[5]) & 0x0F) : t.size() == 9 + quint8(t[6]);
}

// The KNX decoder's filter: the frames it acts on at all.
bool knxDecodable(const QByteArray &t)
{
    // An empty frame gets control 0, which matches none of the accepted values.
    const quint8 c = t.isEmpty() ? 0 : quint8(t[0]);
    return t.size() >= 8 && (c == 0xB4 || c == 0xB8 || c == 0xBC);
}

bool soundScs(const QByteArray &t)
{
    if (t.size() == 1)
        return quint8(t[0]) == 0xA5;
    // Four bytes are the least that hold a start, one body byte, a check byte and an end, so the
    // indices below stay in range.
    if (t.size() < 4 || quint8(t[0]) != 0xA8 || quint8(t.back()) != 0xA3)
        return false;
    quint8 x = 0;
    for (qsizetype i = 1; i < t.size() - 2; ++i)
        x ^= quint8(t[i]);
    return x == quint8(t[t.size() - 2]);
}

// The SCS decoder's filter: a command or a status frame in the first seven bytes.
bool scsDecodable(const QByteArray &t)
{
    // Byte 6 is tested and not the last byte, so a longer frame passes if it has A3 there. The
    // check byte plays no part.
    if (t.size() < 7 || quint8(t[0]) != 0xA8 || quint8(t[6]) != 0xA3)
        return false;
    return quint8(t[2]) == 0x00 || quint8(t[1]) == 0xB8;
}

// Model and random generator are new in each call, so neither carries anything over from an
// earlier run. The result is a flat list, and callers do not rely on one frame per event.
QList<QByteArray> run(BusKind bus, TrafficKind kind, quint32 seed, int events)
{
    BusModel model(bus, Installation::builtIn(bus));
    QRandomGenerator random(seed);
    const TrafficMix mix(kind);
    QList<QByteArray> out;
    for (int i = 0; i < events; ++i)
        out += mix.next(model, random);
    return out;
}

} // namespace

class TestSimTrafficMix : public QObject
{
    Q_OBJECT

private slots:
    void names()
    {
        for (TrafficKind k : {TrafficKind::Switching, TrafficKind::Field, TrafficKind::Undecodable})
            QCOMPARE(trafficKind(trafficName(k)), std::optional<TrafficKind>(k));
        QVERIFY(!trafficKind(QStringLiteral("busy")));
    }

    void everyFrameIsSound_data()
    {
        // The enums travel as int columns and are cast back in the test.
        QTest::addColumn<int>("bus");
        QTest::addColumn<int>("kind");
        for (BusKind bus : {BusKind::Knx, BusKind::Scs})
            for (TrafficKind kind : {TrafficKind::Switching, TrafficKind::Field, TrafficKind::Undecodable})
                QTest::addRow("%s %s", bus == BusKind::Knx ? "knx" : "scs", qPrintable(trafficName(kind)))
                    << int(bus) << int(kind);
    }
    void everyFrameIsSound()
    {
        QFETCH(int, bus);
        QFETCH(int, kind);
        const QList<QByteArray> frames = run(BusKind(bus), TrafficKind(kind), 7, 3000);
        QVERIFY(frames.size() >= 3000);
        for (const QByteArray &t : frames) {
            const bool sound = BusKind(bus) == BusKind::Knx ? soundKnx(t) : soundScs(t);
            QVERIFY2(sound, t.toHex(' ').constData());
        }
        // Reproducible from the seed, and another seed gives other traffic.
        const QList<QByteArray> first = run(BusKind(bus), TrafficKind(kind), 7, 300);
        // Fewer events from the same seed must give the beginning of the longer run, so what is
        // drawn for an event may not depend on how many follow.
        QCOMPARE(frames.mid(0, first.size()), first);
        QVERIFY(run(BusKind(bus), TrafficKind(kind), 8, 300) != first);
    }

    void switchingIsWhatTheDecoderTakes()
    {
        for (const QByteArray &t : run(BusKind::Knx, TrafficKind::Switching, 3, 500)) {
            QCOMPARE(quint8(t[0]), quint8(0xBC));
            QCOMPARE(t.size(), 9);
        }
        for (const QByteArray &t : run(BusKind::Scs, TrafficKind::Switching, 3, 500))
            QVERIFY(scsDecodable(t));
    }

    // Fixed seed and 3000 events: the flags and sets collect what turned up, and the checks at the
    // end ask for each kind. A change in how the mix draws its random numbers can make a rare kind
    // miss this run.
    void knxFieldHasEveryKind()
    {
        const QList<QByteArray> frames = run(BusKind::Knx, TrafficKind::Field, 5, 3000);
        QSet<quint8> controls;
        QSet<int> payloadLengths;
        bool ack = false, read = false, response = false, individual = false, decodable = false,
             dropped = false;
        for (const QByteArray &t : frames) {
            ack = ack || (t.size() == 1 && quint8(t[0]) == 0xCC);
            (knxDecodable(t) ? decodable : dropped) = true;
            if (t.size() < 8)
                continue;
            // Noted before extended frames are skipped, or 3C would be missing from the set.
            controls << quint8(t[0]);
            if (!(quint8(t[0]) & 0x80))
                continue; // extended
            const int n = quint8(t[5]) & 0x0F;
            payloadLengths << n;
            individual = individual || !(quint8(t[5]) & 0x80);
            // Byte 7 holds data only from n = 1 on; with n = 0 it is the check byte. A 00 there
            // counts as a read, and 40 in the top two bits as a response, for example 41.
            read = read || (n == 1 && quint8(t[7]) == 0x00);
            response = response || (n == 1 && (quint8(t[7]) & 0xC0) == 0x40);
        }
        for (quint8 c : {0xBC, 0xB4, 0xB8, 0xB0, 0x9C, 0x3C})
            QVERIFY2(controls.contains(c), qPrintable(QString::number(c, 16)));
        QVERIFY(payloadLengths.contains(0) && payloadLengths.contains(1) && payloadLengths.contains(2) &&
                payloadLengths.contains(3) && payloadLengths.contains(5));
        QVERIFY(ack && read && response && individual && decodable && dropped);
    }

    void scsFieldHasEveryKind()
    {
        QSet<qsizetype> lengths;
        bool ack = false, command = false, status = false, otherSeven = false;
        for (const QByteArray &t : run(BusKind::Scs, TrafficKind::Field, 5, 2000)) {
            lengths << t.size();
            ack = ack || (t.size() == 1 && quint8(t[0]) == 0xA5);
            if (t.size() == 7) {
                command = command || quint8(t[2]) == 0x00;
                status = status || quint8(t[1]) == 0xB8;
                otherSeven = otherSeven || !scsDecodable(t);
            }
        }
        // Equality works both ways: each of the four lengths must occur, and no other may.
        QCOMPARE(lengths, (QSet<qsizetype>{1, 6, 7, 9}));
        QVERIFY(ack && command && status && otherSeven);
    }

    // Whether these frames are well formed is checked by the undecodable rows of
    // everyFrameIsSound; here they only have to miss the filter.
    void undecodableIsAllDropped_data()
    {
        QTest::addColumn<int>("bus");
        QTest::newRow("knx") << int(BusKind::Knx);
        QTest::newRow("scs") << int(BusKind::Scs);
    }
    void undecodableIsAllDropped()
    {
        QFETCH(int, bus);
        for (const QByteArray &t : run(BusKind(bus), TrafficKind::Undecodable, 9, 2000)) {
            const bool taken = BusKind(bus) == BusKind::Knx ? knxDecodable(t) : scsDecodable(t);
            QVERIFY2(!taken, t.toHex(' ').constData());
        }
    }

    // Two bytes hold a sign bit, four exponent bits and the lower eleven bits of a mantissa in
    // hundredths: the value is 0.01 * m * 2^e. For 21.5 that is 0.01 * 1075 * 2, and the exponent
    // 1 adds 0800 to 0433, which gives 0C33.
    void float16_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        // 21.5: 2150 does not fit 12 bits; 1075 (433) with exponent 1: 0C 33.
        QTest::newRow("21.5") << 21.5 << QByteArray::fromHex("0C33");
        QTest::newRow("0") << 0.0 << QByteArray::fromHex("0000");
        // -1: mantissa -100, twelve bits F9C, sign in the top bit: 87 9C.
        QTest::newRow("-1") << -1.0 << QByteArray::fromHex("879C");
        // 15: 1500 (5DC) fits: 05 DC.
        QTest::newRow("15") << 15.0 << QByteArray::fromHex("05DC");
    }
    void float16()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(KnxValues::float16(value).toHex(' '), bytes.toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TestSimTrafficMix)
#include "tst_simtrafficmix.moc"
