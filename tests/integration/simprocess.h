#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

// pontebox-sim as a separate program on free ports of 127.0.0.1. By default: UDP and its pseudo-terminal
// behind a symlink in a temporary folder, no TCP server; or the TCP configuration server alone. No bus
// traffic unless asked, a transcript in the same folder. start() returns once the simulator has printed its
// ready line. The simulator is strict: every breach of the protocol by the tool is a line
// "... !! protocol error: ..." in the transcript.
class SimProcess
{
public:
    static constexpr std::chrono::seconds StartTimeout{10};
    enum class Links { UdpAndPty, TcpOnly };

    explicit SimProcess(const QStringList &options, Links links = Links::UdpAndPty) : m_links(links)
    {
        const QStringList linkArguments =
            links == Links::TcpOnly
                ? QStringList{"--no-udp", "--tcp", "127.0.0.1:0"}
                : QStringList{"--udp", "127.0.0.1:0", "--no-tcp", "--pty", m_dir.filePath("ttyPontebox")};
        m_arguments =
            linkArguments + QStringList{"--rate", "0", "--quiet", "--transcript", transcriptPath()} + options;
    }
    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    bool start()
    {
        m_process.start(QStringLiteral(PONTEBOX_SIM_PATH), m_arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray out;
        const QDeadlineTimer deadline(StartTimeout);
        while (!out.contains('\n') && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(50);
            out += m_process.readAllStandardOutput();
        }
        static const QRegularExpression ready(
            QStringLiteral("^pontebox-sim ready(?: udp=127\\.0\\.0\\.1:(\\d+))?(?: "
                           "tcp=127\\.0\\.0\\.1:(\\d+))?(?: pty=(\\S+))?$"));
        const QRegularExpressionMatch match = ready.match(QString::fromLatin1(out.left(out.indexOf('\n'))));
        if (!match.hasMatch())
            return false;
        udpPort = static_cast<quint16>(match.captured(1).toUInt());
        tcpPort = static_cast<quint16>(match.captured(2).toUInt());
        ptyPath = match.captured(3);
        if (m_links == Links::TcpOnly)
            return tcpPort != 0;
        return udpPort != 0 && !ptyPath.isEmpty();
    }

    // A path in the simulator's temporary folder, for files handed to it (an installation).
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    QString transcriptPath() const { return m_dir.filePath(QStringLiteral("transcript.txt")); }
    // The protocol errors the simulator has recorded so far, one line each (empty: none).
    QString protocolErrors() const
    {
        QFile file(transcriptPath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("no transcript");
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (line.contains("!! protocol error"))
                lines << QString::fromLatin1(line);
        return lines.join(QLatin1Char('\n'));
    }

    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QString ptyPath;

private:
    QTemporaryDir m_dir;
    Links m_links;
    QStringList m_arguments;
    QProcess m_process;
};
