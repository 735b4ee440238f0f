#pragma once

#include "channel.h"

#include <QString>

class ModComm;

// The gateway channel over COM1 to COM4 (commPort), on the serial port module. Every byte is its own
// write; every poll of a read and every write let the event loop run (user input held back).
class SerialChannel : public Channel
{
    Q_OBJECT

public:
    SerialChannel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, ModComm &comm,
                  QObject *parent = nullptr);

    // 0: open and the gateway answered; 1: open, no answer; else the port module's error code, after the
    // "COM Error: " box.
    qint16 TryConnectCOM(qint32 &iBaud);
    void CloseCOM();
    void WriteBufCOM(const QByteArray &sString);
    QByteArray ReadWaitCOM(qint64 length, int timeout);
    QByteArray ReadNoWaitCOM(qint64 length);
    void FlushCOM();

    // The result of the last port-module call, and the message of the last failed open.
    qint32 commStatus() const { return m_commStatus; }
    QString commErrorText() const { return m_commErrorText; }

private:
    bool pollCOM();

    ModComm &m_comm;
    qint32 m_commStatus = 0;
    QString m_commErrorText;
};
