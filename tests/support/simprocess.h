#pragma once

// pontebox-sim as a separate program, for every test that runs it: started with the given arguments,
// ready once it has printed its ready line, which gives the ports and the pseudo-terminal it took; stopped
// with SIGTERM. The test target defines PONTEBOX_SIM_PATH.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

class SimProcess
{
public:
    static constexpr std::chrono::seconds Timeout{10};

    // The links the tool's tests give it, each on a free port of 127.0.0.1.
    enum class Links { UdpAndPty, TcpOnly };

    explicit SimProcess(QStringList arguments) : m_arguments(std::move(arguments)) {}
    // As the tool's tests start it: UDP and its pseudo-terminal (behind a link in a temporary folder of its
    // own), or the TCP configuration server alone; no bus traffic, a transcript in that folder; then
    // `options`.
    SimProcess(Links links, const QStringList &options) : m_links(links)
    {
        const QStringList linkArguments = links == Links::TcpOnly
                                              ? QStringList{"--no-udp", "--tcp", "127.0.0.1:0"}
                                              : QStringList{"--udp", "127.0.0.1:0", "--no-tcp", "--pty",
                                                            filePath(QStringLiteral("ttyPontebox"))};
        m_arguments =
            linkArguments + QStringList{"--rate", "0", "--quiet", "--transcript", transcriptPath()} + options;
    }
    ~SimProcess() { stop(); }

    bool start()
    {
        m_process.start(QStringLiteral(PONTEBOX_SIM_PATH), m_arguments);
        if (!m_process.waitForStarted(int(std::chrono::milliseconds(Timeout).count())))
            return false;
        QByteArray out;
        const QDeadlineTimer deadline(Timeout);
        while (!out.contains('\n') && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(20);
            out += m_process.readAllStandardOutput();
        }
        m_errors += m_process.readAllStandardError();
        if (!out.contains('\n'))
            return false;
        readyLine = QString::fromLatin1(out.left(out.indexOf('\n')));
        m_output = out.mid(out.indexOf('\n') + 1);
        static const QRegularExpression pattern(QStringLiteral(
            "^pontebox-sim ready(?: udp=127\\.0\\.0\\.1:(\\d+))?(?: tcp=127\\.0\\.0\\.1:(\\d+))?(?: "
            "pty=(\\S+))?$"));
        const QRegularExpressionMatch match = pattern.match(readyLine);
        if (!match.hasMatch())
            return false;
        udpPort = quint16(match.captured(1).toUInt());
        tcpPort = quint16(match.captured(2).toUInt());
        ptyPath = match.captured(3);
        if (m_links == Links::TcpOnly)
            return tcpPort != 0;
        if (m_links == Links::UdpAndPty)
            return udpPort != 0 && !ptyPath.isEmpty();
        return true;
    }

    // A path in its temporary folder, for files handed to it (an installation).
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Every byte it received and sent, and its notes (tool's tests only).
    QString transcriptPath() const { return filePath(QStringLiteral("transcript.txt")); }

    // SIGTERM, then the exit code (-1 when it did not end cleanly).
    int stop()
    {
        const int ms = int(std::chrono::milliseconds(Timeout).count());
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(ms)) {
                m_process.kill();
                m_process.waitForFinished(ms);
                return -1;
            }
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // The exit code once the process has ended by itself (-1 when it did not end in time).
    int exitCode()
    {
        if (m_process.state() != QProcess::NotRunning &&
            !m_process.waitForFinished(int(std::chrono::milliseconds(Timeout).count())))
            return -1;
        return m_process.exitCode();
    }

    // Everything it has written to stderr so far.
    QByteArray errors()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }
    // How many protocol errors the simulator has reported on stderr so far (it does also with --quiet). The
    // simulator writes a protocol error before it answers, so once the answer is here, the line is in the
    // pipe: it is drained first.
    qsizetype protocolErrors()
    {
        m_process.setReadChannel(QProcess::StandardError);
        while (m_process.waitForReadyRead(50))
            m_errors += m_process.readAllStandardError();
        m_process.setReadChannel(QProcess::StandardOutput);
        return errors().count("protocol error");
    }

    // A command on the control console (--control); returns its answer line ("ok ..." or "error: ...").
    QByteArray control(const QByteArray &command)
    {
        m_process.write(command + '\n');
        const QDeadlineTimer deadline(Timeout);
        while (!m_output.contains('\n') && !deadline.hasExpired()) {
            m_process.waitForReadyRead(20);
            m_output += m_process.readAllStandardOutput();
        }
        const qsizetype end = m_output.indexOf('\n');
        if (end < 0)
            return {};
        const QByteArray answer = m_output.left(end);
        m_output.remove(0, end + 1);
        return answer;
    }

    QProcess &process() { return m_process; }

    QString readyLine;
    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QString ptyPath;

private:
    QTemporaryDir m_dir;
    std::optional<Links> m_links;
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_errors;
    QByteArray m_output; // stdout after the ready line
};
