#include "ptylink.h"

#include "simlog.h"
#include "simoptions.h"
#include "terminalecho.h"
#include "transcript.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
const QString Name = QStringLiteral("pty");
constexpr int ReadChunk = 4096;
constexpr std::chrono::milliseconds RetryAfter{50};
// How often bytes on the wire are handed on: about a dozen bytes at 115200 baud.
constexpr std::chrono::milliseconds WireTick{1};
static_assert(std::chrono::nanoseconds(WireTick).count() == ArrivalClock::BeatNs,
              "the wire's tick is the heartbeat");
const qint64 GatewayByteNs =
    WireQueue::nsPerByte(LineSettings::gateway().baud, LineSettings::gateway().frameBits());

// Reads errno, so nothing that may change it can come between the failed call and this one. In
// createTerminal the text is complete before fail() starts closing descriptors.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

// No terminal exists until open(). The clock starts here and is not restarted for a new terminal,
// so both wire queues are always given times on one scale.
PtyLink::PtyLink(const SimOptions &options, SimulatedBus &bus, const SimLog &log, Transcript &transcript,
                 QObject *parent)
    : QObject(parent), m_options(options), m_bus(bus), m_log(log), m_transcript(transcript)
{
    m_retry.setSingleShot(true);
    // Armed by readToolBytes after a failed read, which also disables the read notifier; without
    // this the line would stay deaf after one error.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_readNotifier)
            m_readNotifier->setEnabled(true);
    });
    m_clock.start();
    m_wireTimer.setTimerType(Qt::PreciseTimer);
    // moveWire passes the current time to the queues instead of counting ticks, so a late tick
    // delays bytes but does not slow the line down for good.
    m_wireTimer.setInterval(WireTick);
    connect(&m_wireTimer, &QTimer::timeout, this, &PtyLink::moveWire);
}

PtyLink::~PtyLink()
{
    close();
}

void PtyLink::close()
{
    // The session goes first, because its sink captures this object and writes into the state that
    // destroyTerminal clears.
    m_session.reset();
    destroyTerminal();
}

void PtyLink::destroyTerminal()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_watchNotifier.reset();
    m_retry.stop();
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
    if (m_linkCreated) {
        ::unlink(QFile::encodeName(m_linkPath).constData());
        m_linkCreated = false;
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_toolOpens = 0;
    m_pending.clear();
    m_wireTimer.stop();
    m_arrival.stop();
    m_toToolWire.clear();
    m_toGatewayWire.clear();
    m_dropping = false;
    m_reportedLine.reset();
    m_toolSeenRaw = false;
    m_recentToTool.clear();
}

bool PtyLink::open(QString *error)
{
    m_linkPath = m_options.ptyPath;
    if (!createTerminal(error))
        return false;
    newPeer();
    return true;
}

void PtyLink::vanish()
{
    if (!present())
        return;
    m_log.info(QStringLiteral("pty: the terminal vanishes"));
    m_transcript.note(Name, QStringLiteral("terminal vanished"));
    destroyTerminal();
    // The gateway on the other side of the line does not know; only a sticky one keeps its peer.
    if (!m_options.sticky)
        m_session.reset();
}

bool PtyLink::reappear(QString *error)
{
    if (present())
        return true;
    if (!createTerminal(error))
        return false;
    m_transcript.note(Name, QStringLiteral("terminal back"));
    // A session is still here only if vanish() kept it for sticky. It needs no rewiring: its sink
    // calls writeOut, which uses whatever terminal is present now.
    if (!m_session)
        newPeer();
    return true;
}

// Publishes the terminal last: settings, non-blocking mode and watch are in place before the
// symlink leads anyone to it. A failing step undoes everything through fail(), except the watch,
// which the link can do without.
bool PtyLink::createTerminal(QString *error)
{
    const auto fail = [&](const QString &message) {
        *error = QStringLiteral("pty %1: %2").arg(m_linkPath, message);
        destroyTerminal();
        return false;
    };

    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(systemError("posix_openpt"));
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail(systemError("grantpt/unlockpt"));
    char name[256] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail(systemError("ptsname"));
    m_slavePath = QFile::decodeName(name);

    // Our own descriptor of the terminal side keeps the terminal alive between the tool's opens, and with it
    // the settings that the tool then finds.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0)
        return fail(systemError("open terminal side"));
    // A new terminal has the kernel's settings of a port after boot (line mode, echo, output processing,
    // XON/XOFF), but 38400 baud: the rate is set to the 9600 a serial port starts at.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail(systemError("tcgetattr"));
    // CLOCAL ignores the modem control lines, so no open waits for a carrier; CREAD enables
    // reception.
    tio.c_cflag |= CLOCAL | CREAD;
    if (m_options.rawPty)
        ::cfmakeraw(&tio);
    // A raw terminal starts at the gateway's own rate, so a tool that sets nothing can talk at
    // once. Otherwise it finds 9600 and, unless lenient, is garbled until it sets the rate.
    const speed_t speed = m_options.rawPty ? B115200 : B9600;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail(systemError("tcsetattr"));
    // The drain loop at a close reads until nothing is left, and flushPending writes until the
    // terminal is full. On a blocking master either would stall the whole event loop.
    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(systemError("fcntl"));

    // Opens and closes by the tool, watched from before anyone can find the terminal through the symlink.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is on the terminal itself, not the symlink, and is added after m_slave was opened,
    // so our own open is not counted in m_toolOpens.
    if (m_watch >= 0 && ::inotify_add_watch(m_watch, name, IN_OPEN | IN_CLOSE) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    if (m_watch < 0)
        m_log.info(
            QStringLiteral("pty: cannot watch the terminal (%1); a reopening tool may find stale output")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));

    const QByteArray link = QFile::encodeName(m_linkPath);
    struct stat st
    {};
    // lstat looks at the link, not its target, so a leftover symlink is replaced even when it
    // dangles, while a file or device at that path makes the call fail.
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return fail(QStringLiteral("exists and is not a symlink; not replaced"));
        if (::unlink(link.constData()) != 0)
            return fail(systemError("remove the old symlink"));
    }
    if (::symlink(name, link.constData()) != 0)
        return fail(systemError("symlink"));
    m_linkCreated = true;

    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PtyLink::readMaster);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    // The terminal can nearly always take bytes, so an enabled write notifier would fire without
    // pause; flushPending enables it only while m_pending holds something.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PtyLink::flushPending);

    if (m_watch >= 0) {
        m_watchNotifier = std::make_unique<QSocketNotifier>(m_watch, QSocketNotifier::Read);
        connect(m_watchNotifier.get(), &QSocketNotifier::activated, this, &PtyLink::readOpenCloseEvents);
    }
    m_log.info(QStringLiteral("serial line on %1 -> %2").arg(m_linkPath, m_slavePath));
    return true;
}

void PtyLink::newPeer()
{
    // Replacing the session discards the old one's mode and open state.
    m_session =
        std::make_unique<PeerSession>(Name, PeerSession::Link::Serial, m_options, m_bus, m_log, m_transcript,
                                      [this](const QByteArray &bytes) { writeOut(bytes); });
}

void PtyLink::readOpenCloseEvents()
{
    if (m_watch < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) {
                if (m_toolOpens++ == 0) {
                    m_log.info(QStringLiteral("pty: port opened"));
                    m_transcript.note(Name, QStringLiteral("port opened"));
                    m_reportedLine.reset();
                    m_toolSeenRaw = false;
                    if (m_options.wireTime) {
                        m_arrival.start(nowNs());
                        startWire();
                    }
                }
            } else if ((event->mask & IN_CLOSE) && m_toolOpens > 0 && --m_toolOpens == 0) {
                // What the tool wrote before it closed the port was in its UART before the close: the peer
                // still gets it. What had crossed by now crossed at the settings before the close; the
                // rest crosses at the settings the close restored.
                while (readToolBytes(true)) {
                }
                toGateway(m_toGatewayWire.take(
                              nowNs(), WireQueue::nsPerByte(m_toolSending.baud, m_toolSending.frameBits())),
                          m_toolSending);
                if (!m_toGatewayWire.isEmpty()) {
                    const auto restored = toolLine(false);
                    const QByteArray rest = m_toGatewayWire.takeAll();
                    m_transcript.note(Name,
                                      QStringLiteral("%1 byte(s) still on the wire at the close cross at %2")
                                          .arg(rest.size())
                                          .arg(restored ? restored->sending.text() : QStringLiteral("?")));
                    toGateway(rest, restored ? restored->sending : m_toolSending);
                }
                m_toToolWire.clear();
                m_arrival.stop();
                m_toolSeenRaw = false;
                m_recentToTool.clear();
                // Nobody reads the line any more: what waits unread is stale, and the peer starts afresh
                // (unless sticky: the gateway cannot tell, and goes on).
                m_transcript.note(Name, QStringLiteral("port closed"));
                m_pending.clear();
                m_writeNotifier->setEnabled(false);
                ::tcflush(m_slave, TCIFLUSH);
                if (m_options.sticky) {
                    m_log.info(QStringLiteral("pty: port closed; the gateway goes on (sticky)"));
                } else {
                    m_log.info(QStringLiteral("pty: port closed; the gateway forgets the peer"));
                    newPeer();
                }
            }
        }
    }
}

std::optional<ToolLine> PtyLink::toolLine(bool report)
{
    QString why;
    const auto line = readToolLine(m_slave, &why);
    if (!line) {
        m_log.error(QStringLiteral("pty: cannot read the line settings: %1").arg(why));
        return std::nullopt;
    }
    if (m_toolOpens > 0 && line->processing.isEmpty())
        m_toolSeenRaw = true;
    if (!report)
        return line;
    const QStringList breaches = line->breaches();
    if (breaches.isEmpty() && m_reportedLine) {
        m_transcript.note(Name, QStringLiteral("line settings now %1").arg(line->text()));
        m_reportedLine.reset();
    }
    if (!breaches.isEmpty() && m_reportedLine != line) {
        m_log.protocolError(
            m_transcript, Name,
            QStringLiteral("line settings %1 (%2); the gateway's line is %3 without flow control")
                .arg(line->text(), breaches.join(QStringLiteral(", ")), LineSettings::gateway().text()));
        m_reportedLine = line;
    }
    return line;
}

void PtyLink::readMaster()
{
    // Opens and closes that came before these bytes are taken first, so the bytes reach the right peer.
    readOpenCloseEvents();
    // One chunk per activation is enough: the notifier fires again while bytes remain.
    readToolBytes();
}

bool PtyLink::readToolBytes(bool portClosed)
{
    if (!m_readNotifier || !m_readNotifier->isEnabled())
        return false;
    char buffer[ReadChunk];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0) {
        const QByteArray bytes(buffer, n);
        const bool closing = echoesAgain();
        if (closing && couldBeEcho(bytes, m_recentToTool)) {
            m_transcript.note(Name, QStringLiteral("%1 byte(s) of the terminal's echo as the port closes: %2")
                                        .arg(n)
                                        .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
            return true;
        }
        m_transcript.record(Name, Transcript::Direction::Received, bytes);
        // Bytes read as the port closes were written before, at the settings seen last.
        const auto line = portClosed || closing ? std::nullopt : toolLine(true);
        if (line)
            m_toolSending = line->sending;
        if (!m_options.lenient && m_toolSending.rtsCts) {
            m_transcript.note(Name, QStringLiteral("%1 byte(s) never sent: the tool waits for CTS").arg(n));
            return true;
        }
        if (m_options.wireTime) {
            m_toGatewayWire.push(bytes, m_arrival.arrival(nowNs()));
            startWire();
        } else {
            toGateway(bytes, m_toolSending);
        }
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    // EIO would mean no terminal side is open; ours always is, but never spin on it.
    m_log.error(systemError("pty read"));
    m_readNotifier->setEnabled(false);
    m_retry.start(RetryAfter);
    return false;
}

bool PtyLink::echoesAgain()
{
    if (!m_toolSeenRaw)
        return false;
    const auto line = toolLine(false);
    return line && line->processing.contains(QLatin1String("echo"));
}

// The sink of the session. A chunk is accepted or dropped as a whole, and only accepted chunks are
// recorded as sent.
void PtyLink::writeOut(const QByteArray &gatewayBytes)
{
    if (!present()) {
        m_transcript.note(Name, QStringLiteral("dropped %1 byte(s), no terminal").arg(gatewayBytes.size()));
        return;
    }
    // Without a watch the count stays 0 and says nothing about the tool, so it is consulted only
    // with one.
    if (m_watch >= 0 && m_toolOpens == 0) {
        m_transcript.note(Name, QStringLiteral("dropped %1 byte(s), port closed").arg(gatewayBytes.size()));
        return;
    }
    int unread = 0;
    // The new chunk itself is not counted: with 4090 bytes waiting, 20 more are accepted, and at
    // 4110 the next chunk is dropped.
    if (::ioctl(m_slave, FIONREAD, &unread) == 0 &&
        unread + m_pending.size() + m_toToolWire.size() > MaxUnread) {
        if (!m_dropping)
            m_log.info(QStringLiteral("pty: the tool is not reading; output dropped until it does"));
        m_dropping = true;
        m_transcript.note(Name,
                          QStringLiteral("dropped %1 byte(s), nobody reading").arg(gatewayBytes.size()));
        return;
    }
    if (m_dropping)
        m_log.info(QStringLiteral("pty: the tool reads again"));
    m_dropping = false;
    m_transcript.record(Name, Transcript::Direction::Sent, gatewayBytes);
    if (m_options.wireTime) {
        m_toToolWire.push(gatewayBytes, nowNs());
        startWire();
    } else {
        toTool(gatewayBytes);
    }
}

// Bytes of the gateway that have crossed the wire, read by the tool's side as it is set now.
void PtyLink::toTool(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    const auto line = toolLine(false);
    // A side seen raw that echoes again is being closed: the close restores the settings after boot before
    // the close itself shows. What reached it now would come back as the tool's bytes, which a port being
    // closed never sends.
    if (line && m_toolSeenRaw && line->processing.contains(QLatin1String("echo"))) {
        m_transcript.note(Name, QStringLiteral("dropped %1 byte(s), port closing").arg(bytes.size()));
        return;
    }
    if (line && !m_options.lenient && !(line->receiving == LineSettings::gateway())) {
        bytes = SerialLine::transfer(bytes, LineSettings::gateway(), line->receiving);
        m_transcript.note(Name, QStringLiteral("the tool reads %1 byte(s): %2")
                                    .arg(bytes.size())
                                    .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
    }
    m_pending.append(bytes);
    flushPending();
}

// Bytes of the tool that have crossed the wire, sent at `sending`, read by the gateway's UART.
void PtyLink::toGateway(QByteArray bytes, const LineSettings &sending)
{
    if (bytes.isEmpty())
        return;
    if (!m_options.lenient && !(sending == LineSettings::gateway())) {
        bytes = SerialLine::transfer(bytes, sending, LineSettings::gateway());
        m_transcript.note(Name, QStringLiteral("the gateway reads %1 byte(s): %2")
                                    .arg(bytes.size())
                                    .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
    }
    // Garbling can leave nothing at all, and the session is given only chunks that hold bytes.
    if (m_session && !bytes.isEmpty())
        m_session->receive(bytes);
}

void PtyLink::startWire()
{
    // Restarting a running timer would begin its interval again, so steady traffic could keep
    // putting off the tick.
    if (!m_wireTimer.isActive())
        m_wireTimer.start();
}

// Hands on what has crossed the wire since the last tick. The tool's bytes crossed at its settings as last
// seen: a change seen now may have come at any moment since the last look, and a wire is not stricter than
// that; what is still on the wire crosses at the new settings.
void PtyLink::moveWire()
{
    const qint64 now = nowNs();
    m_arrival.beat(now);
    // A close first: once the tool has closed, its side echoes what reaches it, as the settings restored
    // by the close are a port's after boot, and the echo would seem to come from the tool.
    readOpenCloseEvents();
    if (!m_toGatewayWire.isEmpty()) {
        toGateway(
            m_toGatewayWire.take(now, WireQueue::nsPerByte(m_toolSending.baud, m_toolSending.frameBits())),
            m_toolSending);
        if (const auto line = toolLine(false))
            m_toolSending = line->sending;
    }
    toTool(m_toToolWire.take(now, GatewayByteNs));
    if (m_toToolWire.isEmpty() && m_toGatewayWire.isEmpty() && !m_arrival.beating())
        m_wireTimer.stop();
}

void PtyLink::flushPending()
{
    while (!m_pending.isEmpty() && present()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_recentToTool.append(m_pending.constData(), n);
            if (m_recentToTool.size() > MaxUnread)
                m_recentToTool.remove(0, m_recentToTool.size() - MaxUnread);
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            m_log.error(systemError("pty write"));
            m_pending.clear();
        }
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}
