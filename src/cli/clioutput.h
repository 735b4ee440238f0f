#pragma once

#include <QByteArrayView>
#include <QString>

// Where a command writes. stdout carries what the command yields: the version, the bus's frames, the
// gateway's console. stderr carries the log's lines and the messages for the operator. Every write goes
// out at once, so that the two keep their order on one terminal. On a terminal, stderr may also hold a
// status line at its bottom (the firmware update's progress bar), which every other line written to it
// passes.
class CliOutput
{
public:
    explicit CliOutput(int outFd = 1, int errFd = 2);

    // Quiet: no log lines and no notes, only errors.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool quiet() const { return m_quiet; }
    bool errorIsTerminal() const { return m_errorTerminal; }

    // Bytes of the command's result, as they are.
    void out(QByteArrayView bytes);
    // One line of the log, Latin-1, without its line end.
    void logLine(QByteArrayView line);
    // A line for the operator that is no error: progress, a hint.
    void note(const QString &text);
    // A message the operator must see, also when quiet: "ponteva: " before each of its lines.
    void error(const QString &text);
    // The status line at the bottom of a terminal; nothing elsewhere, or when quiet. Empty removes it.
    void setStatus(const QString &text);

private:
    void writeLine(const QByteArray &line);
    static void writeAll(int fd, QByteArrayView bytes);

    int m_outFd;
    int m_errFd;
    bool m_errorTerminal;
    bool m_quiet = false;
    QByteArray m_status;
};
