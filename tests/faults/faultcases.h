#pragma once

// What a gateway can throw at the tool, as pontebox-sim plays it, crossed with what the operator is doing
// at that moment. Each case starts the simulator with its fault, runs the action with the tool's own
// parts (as the window wires them) and reports what a test or the event-loop report checks: whether the
// action ended in time, what was logged, whether the device table and the files are intact, and the
// longest time the event loop did not turn meanwhile.
//
// Shared by the fault suite and the event-loop report; nothing here asserts.

#include "configlink.h"
#include "datafile.h"
#include "firmwaretransfer.h"
#include "linkfirmwaresink.h"
#include "simtool.h"
#include "tablefixture.h"
#include "tappctflag.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

namespace Faults {

using namespace std::chrono_literals;

enum class Action { Probe, Opening, Session, Command, Download, Upload, Firmware };

inline const char *actionName(Action action)
{
    switch (action) {
    case Action::Probe:
        return "probe";
    case Action::Opening:
        return "opening";
    case Action::Session:
        return "session";
    case Action::Command:
        return "command";
    case Action::Download:
        return "download";
    case Action::Upload:
        return "upload";
    case Action::Firmware:
        return "firmware";
    }
    return "?";
}

// TCP conversations need no gateway channel; the others run on the serial line and on UDP.
inline bool overTcp(Action action)
{
    return action == Action::Download || action == Action::Upload;
}

struct Case
{
    const char *fault;
    Action action;
    QStringList options;       // the simulator's, besides its links and a quiet bus
    QList<QByteArray> logSays; // each in the log of the action, in this order
    // A command to the simulator's console (--control) once the session is open.
    QByteArray control = {};
    // A session or command case runs the session this long once it is open.
    std::chrono::milliseconds sessionTime = 1500ms;
    // What the tool sends as its part says may break the protocol as the gateway sees it: a firmware
    // block resent after the tool's wait, while the gateway is still writing the first, is lost.
    bool breachesExpected = false;
};

// The longest any action may take before it counts as hung: the opening's six waits under the slowest
// replies, a flood of 10 s and the close after it, a firmware transfer that resends, all fit many times.
constexpr std::chrono::seconds Deadline{60};

// The Parts' longest wait budget: a device command's one-byte reply, 16 units of 100 ms.
constexpr std::chrono::milliseconds LongestWaitBudget{1600};

// Rows the installation of the tests' simulator holds for a download (the first three of its built-in
// KNX installation would do as well; a file of its own keeps the test free of that list).
inline const QByteArray Installation = "light 0B/13 100 kitchen\n"
                                       "dimmer 0B/21 100 living room\n"
                                       "shutter 0B/31 100 living window\n";
inline const QStringList InstalledRows = {"0B|13||LUCE|kitchen|||||||100", "0B|21||DIM|living room|||||||100",
                                          "0B|31||TAP|living window|||||||100"};

// A light of that installation, switched on: the telegram a command click sends.
inline const QByteArray KitchenOn = QByteArray::fromHex("BC11010B13E100812B");
// A device no fault can reach (not on the simulated bus, not in its list), which must come through
// every case exactly as it was.
inline const QString SeedRow = QStringLiteral("0F|7E||LUCE|hall|||||||60");

inline std::vector<Case> cases()
{
    const QByteArray failed = "K.O. - communication failed...";
    const QByteArray opened = "START connection";
    const QByteArray ended = "END connection";
    const QByteArray tcpOpened = "TCP opened";
    const QByteArray onEcho = "@W09 BC 11 01 0B 13 E1 00 81 2B ";
    const QStringList traffic = {"--rate", "150"};
    const QStringList console = {"--control"};
    const QByteArray flood = "flood 5000 10";
    using A = Action;
    return {
        // The gateway as it should be: the measure for the rest.
        {"none", A::Probe, {}, {"response: qkKNX 2.1", "OK!! - firmware version is KNX 2.1"}},
        {"none", A::Opening, {}, {"@lk", opened, ended}},
        {"none", A::Session, traffic, {opened, "BC 11", ended}},
        // On a busy bus: frames the gateway forwards ahead of the one-byte reply are no part of it.
        {"none", A::Command, traffic, {opened, onEcho + "k", ended}},
        {"none", A::Download, {}, {"> download...", ">> get row device 0B31"}},
        {"none", A::Upload, {}, {tcpOpened, ">> send row device 0F7E"}},
        {"none", A::Firmware, {}, {"send firmware update request", "Ack received...", ".k.k.k \r\nEnd..."}},

        // Silence: nothing comes back on any link.
        {"silent", A::Probe, {"--silent"}, {"response: \r\n", failed}},
        {"silent", A::Opening, {"--silent"}, {"response: \r\n", failed}},
        {"silent", A::Download, {"--silent"}, {tcpOpened, "TCP timeout: no reply from the gateway"}},
        {"silent", A::Upload, {"--silent"}, {tcpOpened, "TCP timeout: no reply from the gateway"}},
        {"silent", A::Firmware, {"--silent"}, {"response: \r\n", failed}},

        // Refusals: an opening step, a command, firmware blocks.
        {"refused", A::Opening, {"--refuse-command", "b"}, {"@F0k", "@be", failed}},
        {"refused", A::Command, {"--refuse-command", "W"}, {opened, onEcho + "e", ended}},
        {"refused", A::Firmware, {"--refuse-block", "1:3"}, {".k.r.r.r.k.k \r\nEnd..."}},

        // Frames cut short, garbage between frames, frames glued and split: the framing cannot tell, the
        // session goes on.
        {"cut frames", A::Session, traffic + QStringList{"--cut-frames", "3"}, {opened, ended}},
        {"cut frames", A::Command, traffic + QStringList{"--cut-frames", "3"}, {opened, onEcho, ended}},
        {"garbage", A::Session, traffic + QStringList{"--garbage", "2", "--seed", "7"}, {opened, ended}},
        {"garbage",
         A::Command,
         traffic + QStringList{"--garbage", "2", "--seed", "7"},
         {opened, onEcho, ended}},
        {"glued", A::Session, traffic + QStringList{"--glue-frames", "2"}, {opened, "BC 11", ended}},
        {"split", A::Session, traffic + QStringList{"--split-frames", "2"}, {opened, "BC 11", ended}},
        {"glued", A::Download, {"--tcp-glue"}, {"> download...", ">> get row device 0B31"}},

        // Slow replies: within the wait (the probe, TCP), and beyond it (the opening, a command, firmware).
        {"slow", A::Probe, {"--delay", "300"}, {"response: qkKNX 2.1", "OK!!"}},
        {"slow", A::Opening, {"--delay", "300"}, {"@lk", opened, ended}},
        {"too slow", A::Probe, {"--delay", "700"}, {"response: \r\n", failed}},
        {"slow", A::Command, {"--delay", "300"}, {opened, onEcho + "k", ended}},
        {"slow", A::Download, {"--delay", "300"}, {"> download...", ">> get row device 0B31"}},
        {"slow", A::Upload, {"--delay", "300"}, {tcpOpened, ">> send row device 0F7E"}},
        {"slow", A::Firmware, {"--flash-time", "20"}, {"Ack received...", ".k.k.k \r\nEnd..."}},
        {"too slow", A::Firmware, {"--flash-time", "120"}, {"Ack received...", "End..."}, {}, 1500ms, true},
        {"silent blocks", A::Firmware, {"--silent-block", "2:2"}, {".k.k.r", "End..."}},

        // The TCP connection dropped, or left open with nothing more said.
        {"dropped",
         A::Download,
         {"--tcp-drop-after", "1"},
         {">> get row device 0B13", "TCP closed", "TCP download not finished"}},
        {"stalled",
         A::Download,
         {"--tcp-stall", "2"},
         {">> get row device 0B21", "TCP timeout: no reply from the gateway"}},
        {"stalled", A::Upload, {"--tcp-stall", "1"}, {tcpOpened, "TCP timeout: no reply from the gateway"}},

        // "@q" answered in two pieces, or oddly.
        {"split q reply", A::Probe, {"--split-q-reply", "200"}, {"response: qkKNX 2.1", "OK!!"}},
        {"split q reply", A::Opening, {"--split-q-reply", "200"}, {"response: qkKNX 2.1", opened, ended}},
        {"odd q reply", A::Probe, {"--q-reply", "q"}, {"response: q\r\n", failed}},
        {"odd q reply",
         A::Opening,
         {"--q-reply", "kknx 1.0"},
         {"OK!! - firmware version is knx 1.0", opened, ended}},
        {"odd q reply", A::Firmware, {"--q-reply", "Qk"}, {"response: Qk", failed}},

        // 5,000 frames a second for 10 s.
        {"flood", A::Session, console, {opened, "BC 11", ended}, flood, 10500ms},
        {"flood", A::Command, console, {opened, onEcho, ended}, flood, 10500ms},
    };
}

// What one case came to.
struct Outcome
{
    bool started = false;  // the simulator ran
    bool finished = false; // the action ended within the deadline
    qint64 elapsedMs = 0;
    qint64 longestStallMs = 0; // the longest the event loop did not turn
    QByteArray log;
    QString tableFault;        // empty when the device table and the saved file are intact
    QString imageFault;        // firmware: empty when the gateway's image is absent or exactly the one sent
    qint64 protocolErrors = 0; // the tool's breaches, as the simulator saw them
    QByteArray simErrors;      // and what it said of them
    qint64 droppedBytes = 0;   // at the receive limit
    qint64 framesHandled = 0;
};

// A 1 ms timer that measures its own lateness: the longest the event loop (the window's, or a local one
// of a wait) went without turning.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start(1ms);
    }
    // Beyond the timer's own interval.
    qint64 longestMs() const { return std::max<qint64>(0, std::max(m_longest, m_sinceLast.elapsed()) - 1); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

// Where a table breaks what must always hold: twelve columns under the window's titles, an index that
// answers as a scan would, and the device no fault can reach as it was.
inline QString tableFault(const DeviceTable &table)
{
    DeviceTable laidOut;
    layOut(laidOut);
    if (table.cols() != DeviceTable::ColumnCount || table.rows() < 1)
        return QStringLiteral("the table is %1 by %2").arg(table.rows()).arg(table.cols());
    if (rowText(table, 0) != rowText(laidOut, 0))
        return QStringLiteral("title row changed: ") + rowText(table, 0);
    QHash<std::pair<QString, QString>, int> first;
    for (int r = 0; r < table.rows(); ++r) {
        const std::pair key{table.text(r, DeviceTable::Line), table.text(r, DeviceTable::Adrs)};
        first.insert(key, first.value(key, r));
        if (table.rowOf(key.first, key.second) != first.value(key))
            return QStringLiteral("the index disagrees with a scan at row %1").arg(r);
    }
    const int seed = table.rowOf(QStringLiteral("0F"), QStringLiteral("7E"));
    if (seed < 1 || rowText(table, seed) != SeedRow)
        return QStringLiteral("the unreachable device changed");
    return {};
}

// The table as a data file, read back: empty when it reads back the same.
inline QString roundTripFault(const DeviceTable &table, const QString &path)
{
    const DataFileStatus saved = DataFileWrite(table, path);
    if (!saved.ok)
        return QStringLiteral("save failed: ") + saved.reason;
    DeviceTable back;
    const DataFileStatus loaded = DataFileRead(back, path);
    if (!loaded.ok)
        return QStringLiteral("load failed: ") + loaded.reason;
    if (back.rows() != table.rows() || back.cols() != table.cols())
        return QStringLiteral("the file reads back at another size");
    for (int r = 0; r < table.rows(); ++r) {
        if (rowText(back, r) != rowText(table, r))
            return QStringLiteral("row %1 reads back otherwise").arg(r);
    }
    return {};
}

// The flat image the firmware cases send: three blocks of data, the rest erased.
inline QByteArray firmwareImage()
{
    QByteArray image(0xF800, char(0xFF));
    for (int i = 0; i < 3 * 64; ++i)
        image[i] = char(i * 7 + 1);
    return image;
}

inline void seedTable(DeviceTable &table, TelegramStore &rowTlg, Action action)
{
    layOut(table);
    const QStringList seed = SeedRow.split(u'|');
    const int row = table.findGridRow(seed[0], seed[1]);
    for (int c = 2; c < seed.size(); ++c)
        table.setText(row, c, seed[c]);
    if (action != Action::Command)
        return;
    // The kitchen light with its switch-on telegram learned, as a command click finds it.
    const int kitchen = table.findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
    table.setText(kitchen, DeviceTable::Tipo, QStringLiteral("LUCE"));
    table.setText(kitchen, DeviceTable::Cmd1, QStringLiteral("ON  "));
    rowTlg.setSlot(kitchen, TelegramStore::SwitchOn, KitchenOn);
}

// Runs one case on `channel` (ignored over TCP).
inline Outcome run(const Case &c, Line channel)
{
    Outcome out;
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("received.bin"));
    QFile installation(dir.filePath(QStringLiteral("installation.txt")));
    if (!installation.open(QIODevice::WriteOnly) || installation.write(Installation) != Installation.size())
        return out;
    installation.close();
    QStringList options = c.options;
    if (!options.contains(QStringLiteral("--rate")))
        options << "--rate"
                << "0";
    options << "--installation" << installation.fileName() << "--firmware-out" << image;
    SimProcess sim(overTcp(c.action) ? SimProcess::Links::TcpOnly : SimProcess::Links::UdpAndPty, options);
    out.started = sim.start();
    if (!out.started)
        return out;

    Tool tool(channel, sim);
    seedTable(tool.table, tool.rowTlg, c.action);
    const QString savedFile = dir.filePath(QStringLiteral("devices.txt"));
    if (!DataFileWrite(tool.table, savedFile).ok)
        return out;
    QFile saved(savedFile);
    saved.open(QIODevice::ReadOnly);
    const QByteArray savedBytes = saved.readAll();
    saved.close();
    QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);

    TapPctFlag box;
    ConfigLink config(tool.log, tool.table, box);
    config.setPort(sim.tcpPort);
    config.setReplyTimeout(1s);

    LinkFirmwareSink sink(tool.link, tool.loop);
    FirmwareTransfer transfer(tool.state, tool.log, sink);
    tool.loop.setFirmwareTransfer(&transfer);
    const QString imageFile = dir.filePath(QStringLiteral("temp.bin"));
    QFile imageOut(imageFile);
    if (!imageOut.open(QIODevice::WriteOnly) || imageOut.write(firmwareImage()) != firmwareImage().size())
        return out;
    imageOut.close();

    const QDeadlineTimer deadline(Deadline);
    const auto until = [&](const std::function<bool()> &done) {
        return runUntil(done, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    };
    StallWatch watch;
    QElapsedTimer elapsed;
    elapsed.start();
    bool done = true;
    switch (c.action) {
    case Action::Probe:
        tool.session.queryClicked();
        break;
    case Action::Opening:
        tool.session.openClicked();
        tool.session.closeClicked();
        break;
    case Action::Session:
    case Action::Command: {
        tool.session.openClicked();
        if (!c.control.isEmpty() && !sim.control(c.control).startsWith("ok"))
            return out;
        if (c.action == Action::Command) {
            // Once frames come, when there is traffic, so that the click meets them.
            if (!c.control.isEmpty() || c.options.contains(QStringLiteral("--rate")))
                until([&] { return !handled.isEmpty() || tool.state.linkMode != LinkMode::Session; });
            tool.commands.cellClicked(tool.table.rowOf(QStringLiteral("0B"), QStringLiteral("13")),
                                      DeviceTable::Cmd1);
        }
        runUntil([] { return false; }, c.sessionTime);
        tool.session.closeClicked();
        break;
    }
    case Action::Download:
        config.startDownload(QStringLiteral("127.0.0.1"));
        done = until([&] { return !config.isOpen(); });
        break;
    case Action::Upload:
        config.startUpload(QStringLiteral("127.0.0.1"));
        done = until([&] { return !config.isOpen(); });
        break;
    case Action::Firmware: {
        // As the "new firmware" button does once the image is converted.
        if (tool.link.dispatch().TryConnect(tool.state.comBaud) != 0)
            break;
        tool.log.LogPrint("send firmware update request");
        tool.link.dispatch().Flush();
        if (!transfer.start(imageFile).isEmpty()) {
            done = false;
            break;
        }
        done = until([&] { return !transfer.running(); });
        break;
    }
    }
    out.elapsedMs = elapsed.elapsed();
    out.finished = done && elapsed.elapsed() < std::chrono::milliseconds(Deadline).count() &&
                   tool.state.linkMode == LinkMode::Idle && !tool.loop.isActive();
    out.longestStallMs = watch.longestMs();
    if (!out.finished)
        transfer.cancel();
    out.log = tool.log.toBytes();
    out.framesHandled = handled.size();
    out.droppedBytes = tool.link.droppedBytes();

    tool.table.flushChanges();
    out.tableFault = tableFault(tool.table);
    if (out.tableFault.isEmpty()) {
        saved.open(QIODevice::ReadOnly);
        if (saved.readAll() != savedBytes)
            out.tableFault = QStringLiteral("the saved data file changed");
        saved.close();
    }
    if (out.tableFault.isEmpty())
        out.tableFault = roundTripFault(tool.table, dir.filePath(QStringLiteral("after.txt")));
    if (out.tableFault.isEmpty() && c.action == Action::Download) {
        // What came is the gateway's list, in its order, as far as it came.
        QStringList rows;
        for (int r = 1; r < tool.table.rows(); ++r) {
            if (rowText(tool.table, r) != SeedRow)
                rows.append(rowText(tool.table, r));
        }
        for (const QString &row : rows) {
            if (!InstalledRows.contains(row))
                out.tableFault = QStringLiteral("a downloaded row is not the gateway's: ") + row;
        }
    }

    // The simulator writes the image at the end frame; give it a moment to land whole.
    if (c.action == Action::Firmware && out.log.contains("End..."))
        runUntil([&] { return QFileInfo(image).size() == firmwareImage().size(); }, 5s);
    if (QFile::exists(image)) {
        QFile received(image);
        received.open(QIODevice::ReadOnly);
        if (received.readAll() != firmwareImage())
            out.imageFault = QStringLiteral("the gateway's image differs from the one sent");
    } else if (out.log.contains("End...")) {
        QFile transcript(sim.transcriptPath());
        transcript.open(QIODevice::ReadOnly);
        out.imageFault =
            QStringLiteral("the transfer ended but the gateway wrote no image; its transcript ends:\n") +
            QString::fromLatin1(transcript.readAll().right(1500));
    }
    out.protocolErrors = sim.protocolErrors();
    out.simErrors = sim.errors();
    return out;
}

// Whether the log holds each expected text, in order; the first one missing otherwise.
inline QByteArray missingFromLog(const QByteArray &log, const QList<QByteArray> &says);

// What went wrong in a case, for the report; empty when it went as expected.
inline QString trouble(const Case &c, const Outcome &out)
{
    if (!out.started)
        return QStringLiteral("the simulator did not start");
    if (!out.finished)
        return QStringLiteral("not over in time");
    if (!out.tableFault.isEmpty())
        return out.tableFault;
    if (!out.imageFault.isEmpty())
        return out.imageFault.section(u';', 0, 0);
    const QByteArray missing = missingFromLog(out.log, c.logSays);
    if (!missing.isNull())
        return QStringLiteral("not logged: ") + QString::fromLatin1(missing.left(40));
    return {};
}

// Whether the log holds each expected text, in order; the first one missing otherwise.
inline QByteArray missingFromLog(const QByteArray &log, const QList<QByteArray> &says)
{
    qsizetype at = 0;
    for (const QByteArray &text : says) {
        const qsizetype found = log.indexOf(text, at);
        if (found < 0)
            return text;
        at = found + text.size();
    }
    return {};
}

} // namespace Faults
