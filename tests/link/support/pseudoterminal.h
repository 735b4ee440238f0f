#pragma once

#include "modcomm.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A pseudo-terminal in raw mode whose master side plays the far end of a serial line: what the tool
// writes to the slave device arrives here, and what is written here arrives at the tool. A second
// descriptor of the slave stays open so that the master never reads end-of-line errors while the tool has
// the device closed.
class PseudoTerminal : public QObject
{
    Q_OBJECT

public:
    PseudoTerminal();
    ~PseudoTerminal() override;

    bool isValid() const { return m_master >= 0 && m_slave >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Hands the bytes to the line and returns once they are queued at the tool's end (without running
    // the event loop, so the tool's port has not taken them yet).
    void write(const QByteArray &bytes);
    // Bytes queued at the tool's end and not yet read by anyone.
    int queuedAtSlave() const;
    // While paused, what the tool writes stays in the line until it is full.
    void setReading(bool reading);
    // The line settings of the tool's end, as the terminal driver holds them; and setting them, as
    // another program could have left them. A pseudo-terminal keeps the rate, the stop bits and the flow
    // control it is given, but always has 8 data bits and no parity.
    LineSettings line() const;
    bool setLine(const LineSettings &settings);

signals:
    void received(const QByteArray &bytes);

private:
    void readMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
};
