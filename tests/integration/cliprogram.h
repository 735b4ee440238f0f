#pragma once

// The ponteva program run as a script runs it: `ponteva COMMAND ...` with no display and no Qt platform
// plugin to be had (one that tried to load one would abort), its settings from a file of the test's own,
// in a folder of its own, any Qt warning fatal; then its stdout, stderr and exit status. The test target
// defines PONTEVA_PATH.

#include "simprocess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

struct CliResult
{
    int status = -1; // the exit status; -1 when it crashed or did not end in time
    QByteArray out;
    QByteArray err;
};

class CliProgram
{
public:
    static constexpr std::chrono::seconds Timeout{90};

    CliProgram()
    {
        m_process.setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), m_dir.filePath("no-plugins"));
        // Any Qt warning of the program ends it, and so fails the test.
        environment.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
    }

    // A file in the program's own folder, also its working folder.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString settingsFile() const { return filePath(QStringLiteral("settings.ini")); }
    // A value of the window's settings, as the window stores it.
    void setSetting(const QString &key, const QString &value)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("InitValues/") + key, value);
    }

    // Starts it with `arguments` and the test's settings file; `input` is all its stdin.
    void start(const QStringList &arguments, const QByteArray &input = {})
    {
        m_process.start(QStringLiteral(PONTEVA_PATH),
                        arguments + QStringList{QStringLiteral("--settings"), settingsFile()});
        m_process.waitForStarted();
        m_process.write(input);
        m_process.closeWriteChannel();
    }
    // Waits for its end and takes what it wrote.
    CliResult finish()
    {
        CliResult result;
        if (!m_process.waitForFinished(int(std::chrono::milliseconds(Timeout).count())))
            m_process.kill();
        m_process.waitForFinished();
        result.out = m_out + m_process.readAllStandardOutput();
        result.err = m_err + m_process.readAllStandardError();
        if (m_process.exitStatus() == QProcess::NormalExit)
            result.status = m_process.exitCode();
        return result;
    }
    CliResult run(const QStringList &arguments, const QByteArray &input = {})
    {
        start(arguments, input);
        return finish();
    }

    // Takes what it writes while it runs until `done` holds (false when it ended or the time ran out first).
    bool waitUntil(const std::function<bool()> &done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        QDeadlineTimer deadline(timeout);
        while (!done()) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(20);
            m_out += m_process.readAllStandardOutput();
            m_err += m_process.readAllStandardError();
        }
        return true;
    }
    // Until `text` has come on stdout or stderr.
    bool waitForOutput(const QByteArray &text)
    {
        return waitUntil([&] { return m_out.contains(text) || m_err.contains(text); });
    }
    // Until stdout holds `count` lines.
    bool waitForLines(qsizetype count)
    {
        return waitUntil([&] { return m_out.count('\n') >= count; });
    }
    const QByteArray &outSoFar() const { return m_out; }

    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// The options that point the program at the simulator's UDP link ("udp") or its pseudo-terminal ("pty").
inline QStringList simChannel(const QString &line, const SimProcess &sim)
{
    if (line == u"udp")
        return {"--udp", "127.0.0.1", "--udp-port", QString::number(sim.udpPort), "--local-port", "0"};
    return {"--device", sim.ptyPath};
}

// The log's line when that channel closes.
inline QByteArray closedLine(const QString &line)
{
    return line == u"udp" ? "UDP CHANNEL CLOSED\n" : "SERIAL CHANNEL CLOSED\n";
}
