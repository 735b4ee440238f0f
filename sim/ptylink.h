#pragma once

#include "arrivalclock.h"
#include "peersession.h"
#include "ptytermios.h"
#include "wirequeue.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

class SimLog;
class SimulatedBus;
class Transcript;
struct SimOptions;

// The gateway's serial port: a pseudo-terminal in raw mode with a symlink at the path given, for the tool
// to open as its COM port. The simulator holds a descriptor of the terminal's own side too, so that the
// terminal does not hang up when the tool closes it and can be opened again. The serial line has one
// peer.
//
// A serial line cannot tell that the tool went away, but the simulator can: it watches the terminal's
// opens and closes (inotify). When the last one closes, the peer starts afresh (as a real gateway would
// be found by a tool that reconnects after a while) and output waiting unread is discarded, so that a
// reopening tool never reads stale bus traffic before its probe reply. Where that watch is not available,
// output is at least dropped once a few KiB wait unread. Sticky keeps the peer and its session across a
// close; what it sends meanwhile is lost, as on a line nobody listens to.
//
// The terminal starts as a serial port after boot (9600 baud, line mode, XON/XOFF) unless raw was asked;
// its settings stay from one open to the next. Bytes cross at the line's rate both ways (WireQueue): the
// gateway's at 115200 8N1, the tool's at whatever its side is set to when they cross, so bytes still queued
// when the tool changes its settings or closes the port (restoring them) cross at the new ones.
//
// The line: the gateway's UART runs at 115200 8N1 without flow control. The tool's side is read at every
// chunk in either direction; settings that differ are a protocol error when the tool sends on them (once
// per setting seen), and unless
// lenient the bytes cross as the wire would carry them (SerialLine): garbled by another rate, held for
// ever by RTS/CTS (the gateway never raises CTS). XON/XOFF needs no help: the tool's own terminal acts on
// it.
//
// The terminal can vanish (as an unplugged adapter) and come back under the same path.
class PtyLink : public QObject
{
public:
    static constexpr int MaxUnread = 4096;

    PtyLink(const SimOptions &options, SimulatedBus &bus, const SimLog &log, Transcript &transcript,
            QObject *parent = nullptr);
    ~PtyLink() override;

    bool open(QString *error);
    const QString &path() const { return m_linkPath; }
    bool sessionOpen() const { return m_session && m_session->sessionOpen(); }

    // The terminal goes away: the tool's descriptor hangs up, the symlink is removed.
    void vanish();
    // A new terminal behind the same symlink.
    bool reappear(QString *error);
    bool present() const { return m_master >= 0; }

private:
    bool createTerminal(QString *error);
    void destroyTerminal();
    void readMaster();
    // One chunk of what the tool wrote, handed to the current peer; false when nothing was there. Once the
    // port is closed, what is left was written at the settings before the close.
    bool readToolBytes(bool portClosed = false);
    // Whether the tool's side, seen raw since it opened, echoes again: its close has restored the settings
    // after boot, and the close itself may not show yet. Until it does, what the tool wrote before comes at
    // the settings seen last, and the terminal echoes what still reaches it: bytes the tool never sent.
    bool echoesAgain();
    void readOpenCloseEvents();
    void newPeer();
    void writeOut(const QByteArray &bytes);
    void toTool(QByteArray bytes);
    void toGateway(QByteArray bytes, const LineSettings &sending);
    void moveWire();
    void startWire();
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    void flushPending();
    void close();
    // The tool's line now. Empty when unknown. Reports settings that differ from the gateway's, once each, as
    // the tool's bytes come: the breach is talking on them. (The tool's port may sit at another rate for a
    // moment between its open and its settings; what the gateway sends then is garbled all the same.)
    std::optional<ToolLine> toolLine(bool report);

    const SimOptions &m_options;
    SimulatedBus &m_bus;
    const SimLog &m_log;
    Transcript &m_transcript;
    QString m_linkPath;
    QString m_slavePath;
    int m_master = -1;
    int m_slave = -1;
    int m_watch = -1; // inotify descriptor, -1 when not available
    int m_toolOpens = 0;
    bool m_linkCreated = false;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::unique_ptr<QSocketNotifier> m_watchNotifier;
    std::unique_ptr<PeerSession> m_session;
    QByteArray m_pending; // accepted for sending, not yet taken by the terminal
    bool m_dropping = false;
    std::optional<ToolLine> m_reportedLine; // the last wrong settings reported
    bool m_toolSeenRaw = false;             // the tool's side was raw at some look since it opened
    QByteArray m_recentToTool;              // the last bytes that went into the terminal, for its echo
    QTimer m_retry;
    QElapsedTimer m_clock;
    QTimer m_wireTimer;
    WireQueue m_toToolWire;
    WireQueue m_toGatewayWire;
    ArrivalClock m_arrival;     // beats on the wire's tick while the tool has the port open
    LineSettings m_toolSending; // the tool's side as last seen while its bytes crossed
};
