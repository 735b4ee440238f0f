#pragma once

#include "replysplitter.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

class DeviceTable;
class EventLog;
class TapPctBox;

// The configuration link: download of the gateway's device list into the device table, upload of the
// table, and the setup commands (the processor clock), each one short TCP conversation with port 5045 of
// the gateway. An action closes whatever the link still held, connects, and sends its opening message once
// the connection is up; from then on every message the tool sends answers one the gateway sent, and the
// tool closes the connection when the exchange is over. Everything is driven by the socket's signals; no
// call waits.
//
// tcpState says what the conversation is doing:
//   -2  a setup command (tcpCommand) waits for the connection
//   -1  a download runs
//    0  idle: whatever arrives closes the connection
//    n  an upload runs, and table row n goes out on the next "#ok"
//
// What the gateway sends is untrusted: messages are cut apart where records end (ReplySplitter), a
// conversation silent for longer than the reply timeout is closed, and socket errors are logged.
class ConfigLink : public QObject
{
    Q_OBJECT

public:
    // How an exchange ended.
    enum class Outcome {
        Completed,   // "#eof" of a download, the "#ok" to an upload's last row or to a setup command
        Refused,     // the gateway answered, but not with what the exchange needs
        Failed,      // cut short: the gateway closed, fell silent, or a new exchange took its place
        Unreachable, // no connection to the gateway
    };
    Q_ENUM(Outcome)

    static constexpr int SetupWaiting = -2;
    static constexpr int Downloading = -1;
    static constexpr int Idle = 0;

    static constexpr std::chrono::milliseconds defaultReplyTimeout{5000};
    // How long a record whose keys are not all there yet waits for the rest before it is read as it is.
    static constexpr std::chrono::milliseconds heldRecordWait{200};

    ConfigLink(EventLog &log, DeviceTable &table, TapPctBox &tapPct, QObject *parent = nullptr);
    // Drops a connection still open without a word: the socket must not call back into a link that is
    // half gone.
    ~ConfigLink() override;

    // The actions, each with the gateway's address as the operator typed it.
    void startDownload(const QString &host);
    void startUpload(const QString &host);
    void startSetup(const QString &host, const QByteArray &command);

    int tcpState() const { return m_tcpState; }
    const QByteArray &tcpCommand() const { return m_tcpCommand; }
    // A connection is being made or held.
    bool isOpen() const { return m_active; }

    // The gateway's port is 5045; tests point the link at a port of their own.
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_watchdog.setInterval(timeout); }
    void setHeldRecordWait(std::chrono::milliseconds wait) { m_heldTimer.setInterval(wait); }

    // Puts one downloaded device record into the table.
    void getRowDevice(const QByteArray &text);
    // Sends table row tcpState as a row record and moves tcpState on (to 0 after the last row).
    void sendRowDevice();

signals:
    // A conversation began (true) or is over (false).
    void activeChanged(bool active);
    // An exchange is over; follows activeChanged(false).
    void finished(ConfigLink::Outcome outcome);

private:
    void setActive(bool active);
    void open(const QString &host, int state);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onStalled();
    void handleAll(const QList<QByteArray> &messages);
    void handle(const QByteArray &message);
    void send(const QByteArray &message);
    // The exchange is over: the connection closed, and finished() told.
    void finish(Outcome outcome);
    // What an exchange that ends before its end came to.
    Outcome cutShort() const;
    // The tool's own close; the socket's close signal is the gateway's only.
    void closeLink();

    EventLog &m_log;
    DeviceTable &m_table;
    TapPctBox &m_tapPct;

    QTcpSocket m_socket;
    QTimer m_watchdog;
    QTimer m_heldTimer;
    ReplySplitter m_splitter;
    quint16 m_port;

    // Wider than the 16 bits it once had: a table may hold more rows than that counts.
    int m_tcpState = Idle;
    QByteArray m_tcpCommand;
    bool m_shuttersInPercent = false; // the box as the upload header told it
    bool m_active = false;
    bool m_setupSent = false; // the gateway's reply to a setup command is logged
    bool m_uploading = false; // the last "#ok" of an upload completes it
    bool m_connected = false; // the connection came up in this exchange
    bool m_refused = false;   // the gateway replied with something the exchange did not ask for
    int m_rowsDone = 0;       // rows read by a download or sent by an upload
    bool m_closing = false;
};
