#include "receiveloop.h"

#include "appstate.h"
#include "devicetable.h"
#include "eventlog.h"
#include "firmwaretransfer.h"
#include "gatewaylink.h"
#include "telegramstore.h"
#include "udpchannel.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QScopedValueRollback>

#include <initializer_list>

namespace {

// Whether `bytes` begin with a whole frame: a length byte N and the N bytes after it.
bool startsWithWholeFrame(QByteArrayView bytes)
{
    return !bytes.isEmpty() && bytes.size() > quint8(bytes.front());
}

} // namespace

ReceiveLoop::ReceiveLoop(AppState &state, GatewayLink &link, EventLog &log, DeviceTable &table,
                         TelegramStore &rowTlg, QObject *parent)
    : QObject(parent), m_state(state), m_link(link), m_log(log), m_table(table), m_rowTlg(rowTlg)
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(Interval);
    connect(&m_timer, &QTimer::timeout, this, &ReceiveLoop::tick);
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_wakeTimer, &QTimer::timeout, this, &ReceiveLoop::wake);
    for (Channel *channel : std::initializer_list<Channel *>{&link.serial(), &link.udp()}) {
        connect(channel, &Channel::arrived, this, [this] {
            // A tick runs from the event loop, never from inside a channel's own signal.
            if (m_sleeping)
                m_wakeTimer.start(0);
        });
    }
}

void ReceiveLoop::start()
{
    m_sleeping = false;
    m_wakeTimer.stop();
    m_timer.setInterval(Interval);
    m_timer.start();
}

void ReceiveLoop::stop()
{
    m_sleeping = false;
    m_wakeTimer.stop();
    m_timer.stop();
}

bool ReceiveLoop::mayRest() const
{
    const LinkMode mode = m_state.linkMode;
    // A serial port whose reads fail goes on being read every tick until the link watch has closed it.
    const bool failing = m_state.commPort != CommPort::Udp && m_link.serial().commStatus() < 0;
    return (mode == LinkMode::Session || mode == LinkMode::Monitor) && !firmwareRunning() && !failing &&
           m_link.SerBuffer().isEmpty() && !m_link.dispatch().chosen().holdsUnread();
}

void ReceiveLoop::sleep()
{
    m_timer.stop();
    m_sleeping = true;
    m_asleepSince.start();
    m_sendsBeforeSleep = m_link.udp().sends();
    if (m_state.commPort == CommPort::Udp) {
        // The keep-alive goes out on the tick that takes udpTimeout past its limit.
        const int ticksToKeepAlive = UdpChannel::KeepAliveTicks + 1 - m_link.udp().udpTimeout();
        m_wakeTimer.start(Interval * std::max(1, ticksToKeepAlive));
    }
}

void ReceiveLoop::wake()
{
    if (!m_sleeping)
        return;
    m_sleeping = false;
    m_wakeTimer.stop();
    // The tick below is the last of those that would have run meanwhile. A send while asleep started the
    // count again at a moment not kept: the ticks slept are not counted, and the keep-alive never goes out
    // early.
    if (m_link.udp().sends() == m_sendsBeforeSleep)
        m_link.udp().countSleptTicks(m_asleepSince.elapsed() / Interval.count() - 1);
    m_timer.start();
    tick();
}

bool ReceiveLoop::firmwareRunning() const
{
    return m_transfer && m_transfer->running();
}

void ReceiveLoop::tick()
{
    if (m_inTick || m_link.busy()) {
        ++m_deferredTicks;
        return;
    }
    const QScopedValueRollback<bool> inTick(m_inTick, true);
    ++m_ticks;
    ChannelDispatch &channel = m_link.dispatch();

    const bool firmware = firmwareRunning();
    if (firmware)
        serveFirmware();
    else
        m_link.udp().countKeepAliveTick();

    // Each test reads linkMode afresh: a step before may have changed it. An update runs from the idle
    // window, but what it receives is the transfer's: a reply that came while a block was being written
    // must wait for the next tick, not be dropped as idle noise.
    if (m_state.linkMode == LinkMode::Idle && !firmware)
        m_rxData = channel.ReadNoWait(TextChunk);
    if (m_state.linkMode == LinkMode::Monitor) {
        m_rxData = channel.ReadNoWait(TextChunk);
        if (!m_rxData.isEmpty())
            m_log.LogPrintConsole(m_rxData);
    }
    if (m_state.linkMode == LinkMode::Session)
        readFrames();
    if (m_timer.isActive() && mayRest())
        sleep();
}

void ReceiveLoop::serveFirmware()
{
    ChannelDispatch &channel = m_link.dispatch();
    m_rxData = channel.ReadNoWait(1);
    if (m_rxData.isEmpty()) {
        m_transfer->silentTick();
        return;
    }
    const qint64 length = quint8(m_rxData.front());
    m_rxData = channel.ReadWait(length, FrameTimeout);
    m_transfer->replyReceived(m_rxData);
}

void ReceiveLoop::readFrames()
{
    const QDeadlineTimer budget(m_backlogBudget, Qt::PreciseTimer);
    if (readFrame() == 0)
        return;
    // A frame's handlers may end the session (a lost port closes it): linkMode is read afresh each time.
    while (m_state.linkMode == LinkMode::Session && !budget.hasExpired() && wholeFrameWaits())
        readFrame();
}

bool ReceiveLoop::wholeFrameWaits()
{
    // A UDP poll takes one datagram, a serial poll what the port has read: poll until a frame is whole or
    // a poll brings nothing.
    for (;;) {
        if (startsWithWholeFrame(m_link.SerBuffer()))
            return true;
        const qsizetype before = m_link.SerBuffer().size();
        m_link.dispatch().ReadNoWait(0);
        if (m_link.SerBuffer().size() == before)
            return false;
    }
}

qint64 ReceiveLoop::readFrame()
{
    ChannelDispatch &channel = m_link.dispatch();
    m_rxData = channel.ReadNoWait(1);
    if (m_rxData.isEmpty())
        return 0;
    const qint64 length = quint8(m_rxData.front());
    // A frame cut short comes back shorter after the wait and is handled as it is.
    m_rxData = channel.ReadWait(length, FrameTimeout);
    const qint64 taken = 1 + m_rxData.size();
    if (length == 0)
        return taken;
    emit frameHandled(handleSessionFrame(m_rxData, length, m_state.busMode, m_log, m_table, m_rowTlg));
    return taken;
}

void ReceiveLoop::handleReceived()
{
    if (m_inTick || m_link.busy() || m_state.linkMode != LinkMode::Session || firmwareRunning())
        return;
    const QScopedValueRollback<bool> inTick(m_inTick, true);
    // Polls move what has arrived into the receive buffer (a UDP poll takes one datagram at a time); only
    // those bytes are handled here.
    qint64 pending = -1;
    while (pending < m_link.SerBuffer().size()) {
        pending = m_link.SerBuffer().size();
        m_link.dispatch().ReadNoWait(0);
    }
    while (pending > 0 && m_state.linkMode == LinkMode::Session) {
        const qint64 taken = readFrame();
        if (taken == 0)
            break;
        pending -= taken;
    }
}
