#pragma once

#include "configrecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class SimLog;
class Transcript;
struct SimOptions;

// The device list the configuration link serves; an upload replaces it.
struct DeviceStore
{
    QList<DeviceRecord> records;
};

// One connection to the configuration port. Each segment the tool sends must be exactly one message of the
// protocol (readSegment); anything else is a protocol error and is answered "#err", as is a row before
// the upload header. Lenient, the messages are found in the stream instead (ConfigRecords::takeMessages):
// glued ones are taken apart, a remainder that stays incomplete for a moment is taken as one message, so
// that garbage is answered and dropped rather than kept; breaches are still reported.
// A download sends each record in a segment of its own: Nagle is off and the next record is written only
// after the previous one has left and a short gap has passed. On request the connection stalls after a
// number of messages sent: it stays open and says nothing more.
class ConfigConnection : public QObject
{
public:
    ConfigConnection(QTcpSocket *socket, const SimOptions &options, DeviceStore &store, const SimLog &log,
                     Transcript &transcript, QObject *parent);

    static constexpr qsizetype MaxMessage = 64 * 1024;

    bool connected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

private:
    void readMessages();
    void handleSegment(const QByteArray &segment);
    void handle(const QByteArray &message);
    void storeRow(const DeviceRecord &record);
    void reply(const QByteArray &bytes);
    void send(const QByteArray &bytes);
    void startDownload();
    void sendNextRecord();
    void onBytesWritten();

    QTcpSocket *m_socket;
    const SimOptions &m_options;
    DeviceStore &m_store;
    const SimLog &m_log;
    Transcript &m_transcript;
    QString m_name;
    QByteArray m_buffer;
    QTimer m_remainderTimer;
    QTimer m_paceTimer;
    QList<QByteArray> m_download;
    int m_recordsSent = 0;
    bool m_waitingForDrain = false;
    bool m_uploading = false;
    bool m_uploadReplaced = false;
    int m_messagesSent = 0;
    bool m_stalled = false;
};

// The configuration port serves one connection at a time, as a small gateway does. A connection that
// comes while another is open waits a moment (the other may be closing) and is then refused: closed at
// once, a protocol error.
class ConfigServer : public QObject
{
public:
    ConfigServer(const SimOptions &options, DeviceStore &store, const SimLog &log, Transcript &transcript,
                 QObject *parent = nullptr);

    bool open(QString *error);
    QString boundAddress() const;

private:
    void accept();
    void serve(QTcpSocket *socket);
    void admitWaiting();

    const SimOptions &m_options;
    DeviceStore &m_store;
    const SimLog &m_log;
    Transcript &m_transcript;
    QTcpServer m_server;
    QPointer<ConfigConnection> m_current;
    QList<QPointer<QTcpSocket>> m_waiting;
};
