#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

// Commands that change a running simulator's mind, one a line on stdin (with --control), each answered by
// one line on stdout: "ok " and the command, or "error: " and why.
//   rate N          bus traffic at N telegrams per second from now on
//   flood N S       N telegrams per second for S seconds, then the rate before
//   silent on|off   send nothing on any link (what comes in is still taken), or speak again
//   udp off|on      the UDP link off the network (nothing in or out; peers and sessions go on), or back
//   pty vanish|return
//                   the pseudo-terminal disappears (the tool's port hangs up, the symlink goes), or a new one
//                   appears behind the same symlink
struct ControlCommand
{
    enum class Kind { Rate, Flood, Silent, Udp, Pty, Invalid };
    Kind kind = Kind::Invalid;
    double rate = 0;
    int seconds = 0;
    bool on = false; // silent on, udp on, pty return
    QString error;
};

ControlCommand parseControl(const QString &line);

// Reads the lines from stdin; at the end of stdin it stops listening.
class ControlConsole : public QObject
{
    Q_OBJECT
public:
    explicit ControlConsole(QObject *parent = nullptr);
    ~ControlConsole() override;

    void start();
    void answer(const QString &line);

signals:
    void commandReceived(const QString &line);

private:
    void readInput();

    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_buffer;
};
