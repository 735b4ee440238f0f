#include "configlink.h"

#include "configmessages.h"
#include "devicetable.h"
#include "eventlog.h"
#include "tappctbox.h"

using namespace ConfigMessages;

namespace {

// The start of a reply, fit for one log line.
QByteArray shown(const QByteArray &reply)
{
    // Longer replies are cut to 40 bytes plus "...", and control bytes become dots so that a line
    // break cannot split the log entry.
    constexpr qsizetype longest = 40;
    QByteArray text = reply.left(longest);
    for (char &c : text) {
        if (quint8(c) < 0x20 || c == 0x7F)
            c = '.';
    }
    return reply.size() > longest ? text + "..." : text;
}

QByteArray rowCount(int rows)
{
    return QByteArray::number(rows) + (rows == 1 ? " row" : " rows");
}

} // namespace

ConfigLink::ConfigLink(EventLog &log, DeviceTable &table, TapPctBox &tapPct, QObject *parent)
    : QObject(parent), m_log(log), m_table(table), m_tapPct(tapPct), m_port(gatewayPort)
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(defaultReplyTimeout);
    m_heldTimer.setSingleShot(true);
    m_heldTimer.setInterval(heldRecordWait);
    connect(&m_watchdog, &QTimer::timeout, this, &ConfigLink::onStalled);
    // When the rest of a held record does not come in time, what the splitter has is handled as it
    // stands.
    connect(&m_heldTimer, &QTimer::timeout, this, [this] { handleAll({m_splitter.flush()}); });
    connect(&m_socket, &QTcpSocket::connected, this, &ConfigLink::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ConfigLink::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ConfigLink::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &ConfigLink::onError);
}

ConfigLink::~ConfigLink()
{
    // Signals are cut off first because abort() can emit disconnected at once, while this object
    // is being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

void ConfigLink::startDownload(const QString &host)
{
    open(host, Downloading);
}

void ConfigLink::startUpload(const QString &host)
{
    // Row 0 of the table is not a device row, so an upload starts at row 1.
    open(host, 1);
}

void ConfigLink::startSetup(const QString &host, const QByteArray &command)
{
    m_tcpCommand = command;
    open(host, SetupWaiting);
}

void ConfigLink::open(const QString &host, int state)
{
    finish(Outcome::Failed);
    m_connected = false;
    m_refused = false;
    m_tcpState = state;
    setActive(true);
    m_rowsDone = 0;
    // Logged before the connection starts, so that a failure reported at once follows it.
    m_log.LogPrint("Open TCP socket on " + host.toLatin1() + " port " + QByteArray::number(m_port));
    m_watchdog.start();
    m_socket.connectToHost(host, m_port);
}

void ConfigLink::onConnected()
{
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_watchdog.start();
    m_connected = true;
    m_log.LogPrint("TCP opened");
    if (m_tcpState == SetupWaiting) {
        m_tcpState = Idle;
        m_log.LogPrint(m_tcpCommand);
        m_setupSent = true;
        send(m_tcpCommand);
    } else if (m_tcpState == Downloading) {
        m_log.LogPrint("> download...");
        send(getDevices);
    } else if (m_tcpState > 0) {
        m_shuttersInPercent = m_tapPct.isTicked();
        // A table without device rows is done once the header is acknowledged.
        if (m_table.rows() <= 1)
            m_tcpState = Idle;
        m_uploading = true;
        send(uploadHeader(m_shuttersInPercent));
    }
}

void ConfigLink::onReadyRead()
{
    if (!m_active)
        return;
    // Any arriving bytes restart the timeout, so it measures silence and not the length of a whole
    // download.
    m_watchdog.start();
    handleAll(m_splitter.take(m_socket.readAll()));
    // Handling the messages may have closed the link, so m_active is tested again before the timer
    // is started for a held piece.
    if (m_active && m_splitter.isHolding())
        m_heldTimer.start();
}

void ConfigLink::handleAll(const QList<QByteArray> &messages)
{
    for (const QByteArray &message : messages) {
        // A message may end the conversation; what came after it is dropped with the connection.
        if (!m_active)
            return;
        // What is left of a record already read is no record of its own.
        if (message.isEmpty() || (m_tcpState == Downloading && ReplySplitter::isRemnant(message)))
            continue;
        handle(message);
    }
}

void ConfigLink::handle(const QByteArray &message)
{
    if (m_tcpState == Idle) {
        const bool acknowledges = message.startsWith(acknowledged);
        if (m_setupSent)
            m_log.LogPrint("TCP setup: the gateway replied " + shown(message));
        else if (m_uploading && acknowledges)
            m_log.LogPrint("upload complete: " + rowCount(m_rowsDone));
        else if (m_uploading)
            m_log.LogPrint("TCP upload: the gateway replied " + shown(message));
        finish(acknowledges ? Outcome::Completed : Outcome::Refused);
    } else if (m_tcpState == Downloading) {
        if (message.startsWith(endOfDevices)) {
            m_tcpState = Idle;
            m_log.LogPrint("download complete: " + rowCount(m_rowsDone));
            finish(Outcome::Completed);
        } else {
            getRowDevice(message);
        }
    } else if (m_tcpState > 0) {
        if (message.startsWith(acknowledged)) {
            sendRowDevice();
        } else {
            m_refused = true;
            m_log.LogPrint("TCP upload: the gateway replied " + shown(message));
        }
    }
}

void ConfigLink::onDisconnected()
{
    if (m_closing || !m_active)
        return;
    // What the gateway sent before it closed is read first: "#eof" may be among it.
    handleAll(m_splitter.take(m_socket.readAll()));
    if (m_active)
        handleAll({m_splitter.flush()});
    if (!m_active)
        return;
    m_log.LogPrint("TCP closed");
    if (m_tcpState == Downloading)
        m_log.LogPrint("TCP download not finished: no \"#eof\" from the gateway");
    else if (m_tcpState > 0)
        m_log.LogPrint("TCP upload not finished: row " + QByteArray::number(m_tcpState) + " was not sent");
    finish(cutShort());
}

void ConfigLink::onError(QAbstractSocket::SocketError error)
{
    // The gateway's close is reported by onDisconnected, after what it sent has been read.
    if (m_closing || !m_active || error == QAbstractSocket::RemoteHostClosedError)
        return;
    m_log.LogPrint("TCP error: " + m_socket.errorString().toLatin1());
    finish(cutShort());
}

void ConfigLink::onStalled()
{
    if (!m_active)
        return;
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_log.LogPrint("TCP timeout: no reply from the gateway");
    else
        m_log.LogPrint("TCP timeout: no connection to the gateway");
    finish(cutShort());
}

void ConfigLink::send(const QByteArray &message)
{
    m_socket.write(message);
    m_socket.flush();
    // Restarted with each message sent, so the gateway has the full timeout to answer it.
    m_watchdog.start();
}

ConfigLink::Outcome ConfigLink::cutShort() const
{
    if (!m_connected)
        return Outcome::Unreachable;
    return m_refused ? Outcome::Refused : Outcome::Failed;
}

void ConfigLink::finish(Outcome outcome)
{
    const bool wasActive = m_active;
    closeLink();
    if (wasActive)
        emit finished(outcome);
}

void ConfigLink::closeLink()
{
    setActive(false);
    m_setupSent = false;
    m_uploading = false;
    m_watchdog.stop();
    m_heldTimer.stop();
    m_splitter.clear();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_closing = true;
        m_socket.abort();
        m_closing = false;
    }
}

void ConfigLink::getRowDevice(const QByteArray &text)
{
    const QByteArray device = getKeyValue(text, deviceKey);
    m_log.LogPrint(">> get row device " + device);
    // A record without a device identifier has no row to go to, so it is neither stored nor
    // counted.
    if (device.isEmpty())
        return;
    ++m_rowsDone;
    const QByteArray type = getKeyValue(text, typeKey);
    const QByteArray maxp = getKeyValue(text, maxpKey);
    const QByteArray descr = getKeyValue(text, descrKey);

    const DeviceKey key = splitDevice(QString::fromLatin1(device));
    const int row = m_table.findGridRow(key.line, key.adrs);
    if (const QString label = typeLabel(type); !label.isEmpty())
        m_table.setText(row, DeviceTable::Tipo, label);
    // Codes 8 and 9 both get the label "TAP", so the box is what keeps the percent setting for a
    // later upload. Code 8 does not untick it.
    if (isPercentShutter(type))
        m_tapPct.tick();
    m_table.setText(row, DeviceTable::DeviceName, QString::fromLatin1(descr));
    m_table.setText(row, DeviceTable::MaxP, QString::fromLatin1(maxp));
}

void ConfigLink::sendRowDevice()
{
    if (m_tcpState <= 0)
        return;
    const int row = m_tcpState;
    if (row >= m_table.rows()) {
        // The table lost rows while the upload ran: what is left of it has gone out.
        m_log.LogPrint("TCP upload ended: the table has no row " + QByteArray::number(row) + " any more");
        m_tcpState = Idle;
        finish(Outcome::Failed);
        return;
    }
    const QByteArray line = recordValue(m_table.text(row, DeviceTable::Line));
    const QByteArray adrs = recordValue(m_table.text(row, DeviceTable::Adrs));
    const QByteArray descr = recordValue(m_table.text(row, DeviceTable::DeviceName));
    const QByteArray maxp = recordValue(m_table.text(row, DeviceTable::MaxP));
    const QByteArray type = recordValue(typeCode(m_table.text(row, DeviceTable::Tipo), m_shuttersInPercent));

    m_log.LogPrint(">> send row device " + line + adrs);
    send(rowRecord(line + adrs, type, maxp, descr));
    ++m_tcpState;
    ++m_rowsDone;
    if (m_tcpState > m_table.rows() - 1)
        m_tcpState = Idle;
}

void ConfigLink::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
}
