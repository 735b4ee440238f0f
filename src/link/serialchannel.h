#pragma once

#include "channel.h"

#include <QString>

class ModComm;

// The gateway channel over COM1 to COM4 (commPort), on the serial port module, at comBaud 8N1 without flow
// control. A command or frame is one write, which the port's queue carries onto the line while the tool goes
// on; a poll takes everything queued. Every poll of a read and every write let the event loop run (user
// input held back).
class SerialChannel : public Channel
{
    Q_OBJECT

public:
    SerialChannel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, ModComm &comm,
                  QObject *parent = nullptr);

    // The result of the last port-module call, and the message of the last failed open.
    qint32 commStatus() const { return m_commStatus; }
    QString commErrorText() const { return m_commErrorText; }
    QString silenceHint() const override;
    bool holdsUnread() const override;

signals:
    // A read found the device gone: the port reported a resource error (a USB adapter pulled) or a read
    // error (a pseudo-terminal whose other side has closed). Emitted from inside the read, again on every
    // failed read; whoever acts on it waits until the link is free.
    void portLost();

protected:
    // 0: open and the gateway answered; 1: open, no answer; else the port module's error code, after the
    // "COM Error: " box.
    qint16 connectChannel(qint32 &baudRate) override;
    void closeChannel() override;
    // False when the port refused the bytes or did not take them all in time; what it did not take yet
    // stays queued and follows.
    bool writeBytes(const QByteArray &bytes) override;
    bool poll() override;
    void flushQueues() override;

private:
    ModComm &m_comm;
    qint32 m_commStatus = 0;
    QString m_commErrorText;
};
