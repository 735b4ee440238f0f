/*
 * Serves the device records over TCP to one tool at a time. ConfigServer accepts sockets, keeps
 * further ones waiting briefly and hands the one to be served to a ConfigConnection. There
 * readMessages() passes the bytes to handleSegment(), which wants one exact message per read, or
 * in lenient mode through a buffer to handle(). An upload rewrites m_store row by row; a download
 * is copied into m_download and normally sent one message at a time, each after the last has
 * drained and a pause has passed. The fault options act in send(), reply() and the download
 * methods.
 */
#include "configserver.h"

#include "simlog.h"
#include "simoptions.h"
#include "transcript.h"

namespace {
// How long lenient mode waits for the rest of an unfinished message before it handles what it has.
constexpr std::chrono::milliseconds RemainderWait{300};
// How long a second connection waits for the open one to close before it is refused.
constexpr std::chrono::milliseconds SecondConnectionWait{200};
const QByteArray Ok = "#ok";
const QByteArray Error = "#err";
const QByteArray Eof = "#eof";
} // namespace

ConfigServer::ConfigServer(const SimOptions &options, DeviceStore &store, const SimLog &log,
                           Transcript &transcript, QObject *parent)
    : QObject(parent), m_options(options), m_store(store), m_log(log), m_transcript(transcript)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ConfigServer::accept);
}

bool ConfigServer::open(QString *error)
{
    if (!m_server.listen(m_options.tcp.host, m_options.tcp.port)) {
        *error = QStringLiteral("TCP %1: %2").arg(m_options.tcp.text(), m_server.errorString());
        return false;
    }
    m_log.info(QStringLiteral("TCP configuration server on %1").arg(boundAddress()));
    return true;
}

QString ConfigServer::boundAddress() const
{
    // Asks the listening socket, not the options, so a port left to the system (port 0) is shown
    // as the one really in use.
    return Endpoint{m_server.serverAddress(), m_server.serverPort()}.text();
}

void ConfigServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (!m_current || !m_current->connected()) {
            serve(socket);
            continue;
        }
        socket->setParent(this);
        m_waiting.append(socket);
        // By the time this fires the socket may have been deleted or already served by
        // admitWaiting(), hence the guarded pointer and the look into m_waiting. If the open
        // connection has ended meanwhile, this one is served after all.
        QTimer::singleShot(SecondConnectionWait, this, [this, socket = QPointer<QTcpSocket>(socket)] {
            if (!socket || !m_waiting.contains(socket))
                return;
            m_waiting.removeAll(socket);
            if (!m_current || !m_current->connected()) {
                serve(socket);
                return;
            }
            const QString name =
                QStringLiteral("tcp ") + Endpoint{socket->peerAddress(), socket->peerPort()}.text();
            m_log.protocolError(m_transcript, name,
                                QStringLiteral("a second configuration connection while one is open: refused"));
            socket->abort();
            socket->deleteLater();
        });
    }
}

void ConfigServer::serve(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    m_current = new ConfigConnection(socket, m_options, m_store, m_log, m_transcript, this);
    // The connection deletes itself once its socket disconnects, so this signal lets a waiting
    // socket in without sitting out its full wait.
    connect(m_current, &QObject::destroyed, this, &ConfigServer::admitWaiting);
}

// The open connection has gone: the first one waiting is served at once.
void ConfigServer::admitWaiting()
{
    while (!m_waiting.isEmpty()) {
        QPointer<QTcpSocket> socket = m_waiting.takeFirst();
        if (socket) {
            serve(socket);
            return;
        }
    }
}

ConfigConnection::ConfigConnection(QTcpSocket *socket, const SimOptions &options, DeviceStore &store,
                                   const SimLog &log, Transcript &transcript, QObject *parent)
    : QObject(parent), m_socket(socket), m_options(options), m_store(store), m_log(log),
      m_transcript(transcript),
      m_name(QStringLiteral("tcp ") + Endpoint{socket->peerAddress(), socket->peerPort()}.text())
{
    socket->setParent(this);
    // Turns off the system's joining of small writes, so a short message leaves at once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_log.info(QStringLiteral("%1: connected").arg(m_name));
    m_transcript.note(m_name, QStringLiteral("connected"));

    m_remainderTimer.setSingleShot(true);
    connect(&m_remainderTimer, &QTimer::timeout, this, [this] {
        // The buffer may have been emptied since the timer was started. It is cleared before
        // handle() runs, so the same bytes cannot be handled twice.
        if (!m_buffer.isEmpty())
            handle(std::exchange(m_buffer, {}));
    });
    m_paceTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, &ConfigConnection::sendNextRecord);
    connect(socket, &QTcpSocket::readyRead, this, &ConfigConnection::readMessages);
    connect(socket, &QTcpSocket::bytesWritten, this, &ConfigConnection::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_log.info(QStringLiteral("%1: closed").arg(m_name));
        m_transcript.note(m_name, QStringLiteral("closed"));
        deleteLater();
    });
    // Bytes that came while the socket was waiting have already raised readyRead; unless they are
    // read here they would lie until more arrived.
    if (socket->bytesAvailable() > 0)
        readMessages();
}

void ConfigConnection::send(const QByteArray &bytes)
{
    if (m_options.faults.silent || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const int stallAfter = m_options.faults.tcpStallAfter;
    // A limit of 3 lets three messages out and holds back all later ones; a negative limit turns
    // this off. The connection stays open, and the log line appears once while the transcript
    // notes each message held back.
    if (stallAfter >= 0 && m_messagesSent >= stallAfter) {
        if (!m_stalled)
            m_log.info(
                QStringLiteral("%1: stalled after %2 message(s) on request").arg(m_name).arg(stallAfter));
        m_stalled = true;
        m_transcript.note(m_name, QStringLiteral("%1 byte(s) not sent, stalled").arg(bytes.size()));
        return;
    }
    ++m_messagesSent;
    m_transcript.record(m_name, Transcript::Direction::Sent, bytes);
    m_socket->write(bytes);
}

void ConfigConnection::reply(const QByteArray &bytes)
{
    if (m_options.faults.delay.count() > 0)
        QTimer::singleShot(m_options.faults.delay, this, [this, bytes] { send(bytes); });
    else
        send(bytes);
}

void ConfigConnection::readMessages()
{
    const QByteArray data = m_socket->readAll();
    m_transcript.record(m_name, Transcript::Direction::Received, data);
    if (data.isEmpty())
        return;
    if (!m_options.lenient) {
        handleSegment(data);
        return;
    }
    // In lenient mode the verdict is only reported; the bytes are split and handled whatever it
    // says.
    const ConfigRecords::SegmentVerdict verdict = ConfigRecords::readSegment(data);
    if (verdict.kind == ConfigRecords::SegmentVerdict::Kind::Invalid)
        m_log.protocolError(
            m_transcript, m_name,
            QStringLiteral("%1: %2").arg(verdict.problem, QString::fromLatin1(data.left(100))));
    m_buffer += data;
    for (const QByteArray &message : ConfigRecords::takeMessages(m_buffer))
        handle(message);
    // Checked after the split, so only what is still unfinished counts towards the limit.
    if (m_buffer.size() > MaxMessage) {
        m_log.info(
            QStringLiteral("%1: dropped %2 bytes without a message end").arg(m_name).arg(m_buffer.size()));
        m_buffer.clear();
    }
    // Each read that leaves a remainder restarts the wait. A message followed by a line end lands
    // here too, since its brace neither ends the data nor stands before a "#".
    if (!m_buffer.isEmpty())
        m_remainderTimer.start(RemainderWait);
}

void ConfigConnection::handleSegment(const QByteArray &segment)
{
    using Kind = ConfigRecords::SegmentVerdict::Kind;
    const ConfigRecords::SegmentVerdict verdict = ConfigRecords::readSegment(segment);
    const QString shown = QString::fromLatin1(segment.left(100));
    switch (verdict.kind) {
    case Kind::Invalid:
        m_log.protocolError(m_transcript, m_name, QStringLiteral("%1: %2").arg(verdict.problem, shown));
        reply(Error);
        return;
    case Kind::Row:
        if (!m_uploading) {
            m_log.protocolError(m_transcript, m_name,
                                QStringLiteral("a row before the upload header: %1").arg(shown));
            reply(Error);
            return;
        }
        storeRow(verdict.record);
        return;
    case Kind::Download:
    case Kind::Header:
    case Kind::Setup:
        handle(segment);
        return;
    }
}

void ConfigConnection::storeRow(const DeviceRecord &record)
{
    // The old records go only when the first row comes, so a header alone leaves them in place.
    // After a header and rows A and B the store holds just A and B. In lenient mode a row without
    // a header starts an upload of its own.
    if (!m_uploading || !m_uploadReplaced) {
        m_store.records.clear();
        m_uploading = true;
        m_uploadReplaced = true;
    }
    m_store.records.append(record);
    m_log.info(QStringLiteral("%1: row %2 stored (%3)")
                   .arg(m_name)
                   .arg(m_store.records.size())
                   .arg(QString::fromLatin1(record.device)));
    reply(Ok);
}

void ConfigConnection::handle(const QByteArray &message)
{
    const QByteArray text = message.trimmed();
    const QString shown = QString::fromLatin1(text.left(100));
    if (text.startsWith("#getdevices")) {
        m_log.info(QStringLiteral("%1: download of %2 record(s)").arg(m_name).arg(m_store.records.size()));
        // A download ends any upload, so in strict mode the next row needs a new header.
        m_uploading = false;
        // The delay comes once, ahead of the whole download, and the records are taken from the
        // store when it has run out.
        if (m_options.faults.delay.count() > 0)
            QTimer::singleShot(m_options.faults.delay, this, &ConfigConnection::startDownload);
        else
            startDownload();
        return;
    }
    if (text.startsWith("#putdevice")) {
        if (!text.contains("\"device\"")) {
            m_uploading = true;
            m_uploadReplaced = false;
            m_log.info(QStringLiteral("%1: upload begins: %2").arg(m_name, shown));
            reply(Ok);
            return;
        }
        const auto record = ConfigRecords::parse(text);
        if (!record) {
            m_log.info(QStringLiteral("%1: unreadable row refused: %2").arg(m_name, shown));
            reply(Error);
            return;
        }
        storeRow(*record);
        return;
    }
    if (text.startsWith("#setup")) {
        m_log.info(QStringLiteral("%1: setup: %2").arg(m_name, shown));
        reply(Ok);
        return;
    }
    if (text.startsWith('#')) {
        m_log.info(QStringLiteral("%1: unknown message: %2").arg(m_name, shown));
        reply(Error);
        return;
    }
    m_log.info(QStringLiteral("%1: ignored %2 byte(s) that are no message").arg(m_name).arg(message.size()));
}

void ConfigConnection::startDownload()
{
    m_download.clear();
    for (const DeviceRecord &r : std::as_const(m_store.records))
        m_download.append(ConfigRecords::format(r));
    m_download.append(Eof);
    m_recordsSent = 0;
    // A request can arrive while a download is still under way; its timer and drain flag must not
    // carry over into the new one.
    m_paceTimer.stop();
    m_waitingForDrain = false;
    if (m_options.faults.tcpGlue) {
        const int dropAfter = m_options.faults.tcpDropAfter;
        const bool drop = dropAfter >= 0;
        QByteArray all;
        for (qsizetype i = 0; i < m_download.size(); ++i) {
            // With a limit of 2 only the first two records are joined. With a limit at or above
            // the number of records all of them go, but the closing "#eof" is left out.
            if (drop && (i >= dropAfter || m_download[i] == Eof))
                break;
            all += m_download[i];
        }
        m_download.clear();
        send(all);
        if (drop) {
            m_log.info(QStringLiteral("%1: connection dropped after %2 record(s) on request")
                           .arg(m_name)
                           .arg(dropAfter));
            m_socket->disconnectFromHost();
        }
        return;
    }
    sendNextRecord();
}

void ConfigConnection::sendNextRecord()
{
    if (m_download.isEmpty())
        return;
    const int dropAfter = m_options.faults.tcpDropAfter;
    if (dropAfter >= 0 && m_recordsSent >= dropAfter) {
        m_log.info(QStringLiteral("%1: connection dropped after %2 record(s) on request")
                       .arg(m_name)
                       .arg(m_recordsSent));
        m_download.clear();
        m_socket->disconnectFromHost();
        return;
    }
    const QByteArray next = m_download.takeFirst();
    if (next != Eof)
        ++m_recordsSent;
    m_waitingForDrain = true;
    send(next);
    // When nothing is left to write, for instance because send() held the message back, no
    // bytesWritten signal will follow, so the step is taken by hand. A silent or stalled download
    // thus still works through its queue.
    if (m_options.faults.silent || m_socket->bytesToWrite() == 0)
        onBytesWritten();
}

void ConfigConnection::onBytesWritten()
{
    // The signal also comes for plain replies and for partial writes. Only the full drain of a
    // download message may start the pause before the next one.
    if (!m_waitingForDrain || m_socket->bytesToWrite() > 0)
        return;
    m_waitingForDrain = false;
    if (!m_download.isEmpty())
        m_paceTimer.start(m_options.tcpGap);
}
