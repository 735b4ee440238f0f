#pragma once

#include "coreparts.h"
#include "recordingfrontend.h"
#include "simprocess.h"
#include "simtranscript.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

enum class Line { Serial, Udp };
Q_DECLARE_METATYPE(Line)

// The tool's core against the simulator, from UDP port `localPort` (by default any free one); the firmware
// image goes to `imageFile` (the working folder's "temp.bin" by default).
struct ToolCore
{
    ToolCore(const SimProcess &sim, quint16 localPort, const QString &imageFile)
        : core(frontend, options(sim, localPort, imageFile))
    {}

    static Core::Options options(const SimProcess &sim, quint16 localPort, const QString &imageFile)
    {
        Core::Options options;
        options.udpPorts = UdpPorts{localPort, sim.udpPort};
        if (!imageFile.isEmpty())
            options.firmwareImage = imageFile;
        return options;
    }

    RecordingFrontend frontend;
    Core core;
};

// The tool on COM2 (the simulator's pty) or on UDP to the simulator, with names for its parts.
struct Tool : ToolCore, CoreParts
{
    Tool(Line channel, const SimProcess &sim, quint16 localPort = 0, const QString &imageFile = {})
        : ToolCore(sim, localPort, imageFile), CoreParts(core)
    {
        core.setGatewayAddress(QStringLiteral("127.0.0.1"));
        core.setSerialDevice(2, sim.ptyPath);
        state.commPort = channel == Line::Udp ? CommPort::Udp : 2;
    }

    bool isUdp() const { return state.commPort == CommPort::Udp; }
    QByteArray opening() const
    {
        return isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
    }
    QByteArray closing() const { return isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n"; }
    // The line the probe logs after its failure when the gateway said nothing at all.
    QByteArray silenceLine()
    {
        return (isUdp() ? link.udp().silenceHint() : link.serial().silenceHint()).toLatin1() + "\r\n";
    }
    // The simulator's name for the link in its transcript.
    QString simLink() const { return isUdp() ? QStringLiteral("udp") : QStringLiteral("pty"); }
    // Everything the simulator has received on the tool's link, and what it sent after its last `command`.
    QByteArray receivedBySim(const SimProcess &sim) const
    {
        return SimTranscript(sim.transcriptPath()).received(simLink()).join();
    }
    QByteArray sentBySimAfter(const SimProcess &sim, const QByteArray &command) const
    {
        return SimTranscript(sim.transcriptPath()).sentAfterLast(simLink(), command);
    }

    // What was logged since the last call.
    QByteArray newLog()
    {
        const QByteArray text = log.text().mid(mark, log.text().size() - mark);
        mark = log.text().size();
        return text;
    }

    qint64 mark = 0;
};

// Runs the event loop as the application does (timers at their own pace, no sleeps between passes) until
// `done` holds or `timeout` has passed; returns whether it holds.
inline bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(10);
    loop.exec();
    return done();
}

inline void runFor(std::chrono::milliseconds duration)
{
    runUntil([] { return false; }, duration);
}

inline void addLineRows()
{
    QTest::addColumn<Line>("channel");
    QTest::newRow("serial") << Line::Serial;
    QTest::newRow("udp") << Line::Udp;
}
