#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

// pontebox-sim as a separate program: UDP on a free port of 127.0.0.1 and its pseudo-terminal behind a
// symlink in a temporary folder, no TCP server, no bus traffic unless asked, a transcript in the same
// folder. start() returns once the simulator has printed its ready line. The simulator is strict: every
// breach of the protocol by the tool is a line "... !! protocol error: ..." in the transcript.
class SimProcess
{
public:
    static constexpr std::chrono::seconds StartTimeout{10};

    explicit SimProcess(const QStringList &options)
    {
        m_arguments =
            QStringList{"--udp",  "127.0.0.1:0", "--no-tcp", "--pty",        m_dir.filePath("ttyPontebox"),
                        "--rate", "0",           "--quiet",  "--transcript", transcriptPath()} +
            options;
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
            QStringLiteral("^pontebox-sim ready udp=127\\.0\\.0\\.1:(\\d+) pty=(\\S+)$"));
        const QRegularExpressionMatch match = ready.match(QString::fromLatin1(out.left(out.indexOf('\n'))));
        if (!match.hasMatch())
            return false;
        udpPort = static_cast<quint16>(match.captured(1).toUInt());
        ptyPath = match.captured(2);
        return udpPort != 0 && !ptyPath.isEmpty();
    }

    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // With "--control" among the options: one control command (e.g. "rate 0"); true once the simulator
    // has answered "ok".
    bool control(const QByteArray &command)
    {
        m_process.write(command + '\n');
        QByteArray out;
        const QDeadlineTimer deadline(StartTimeout);
        while (!out.contains('\n') && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(50);
            out += m_process.readAllStandardOutput();
        }
        return out.startsWith("ok");
    }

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
    QString ptyPath;

private:
    QTemporaryDir m_dir;
    QStringList m_arguments;
    QProcess m_process;
};
