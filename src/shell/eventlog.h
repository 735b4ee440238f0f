#pragma once

#include "logtext.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

// The operator's running record: every step, command and reply. Writes always go to the very end,
// whatever the operator has selected in the view, and nothing is ever removed.
//
// Colours are 0x00BBGGRR (red in the lowest byte), as the gateway tool has always passed them; 0 is black.
// Text is stored as Latin-1 bytes, so gateway bytes and monitor output keep every byte value.
//
// With timestamps on, every line begins with the local time "hh:mm:ss.zzz " of the write that starts it.
// A line starts at the first byte written after a line feed (or at the top of the log), so a command's
// echo and the reply written after it share one stamp, and text holding line ends gets one on each line.
// The stamp is part of the stored text: what is shown, copied, saved and printed carries it.
class EventLog : public QObject
{
    Q_OBJECT

public:
    struct ColourRun
    {
        qint64 start;
        quint32 colour;
    };

    // What a write was: the tool's text, a frame's hex line, or the gateway's console.
    enum class Write : quint8 { Text, Hex, Console };

    explicit EventLog(QObject *parent = nullptr);

    // The text, then CR LF.
    void LogPrint(const QByteArray &text, quint32 colour = 0);
    void LogPrint(const QString &text, quint32 colour = 0) { LogPrint(text.toLatin1(), colour); }
    void LogPrint(const char *text, quint32 colour = 0) { LogPrint(QByteArray(text), colour); }

    // The text alone, no line end.
    void LogPrintCont(const QByteArray &text, quint32 colour = 0);
    void LogPrintCont(const QString &text, quint32 colour = 0) { LogPrintCont(text.toLatin1(), colour); }
    void LogPrintCont(const char *text, quint32 colour = 0) { LogPrintCont(QByteArray(text), colour); }

    // The same as LogPrintCont; used for what goes to and comes from the gateway.
    void LogPrintContSer(const QByteArray &text, quint32 colour = 0) { LogPrintCont(text, colour); }
    void LogPrintContSer(const QString &text, quint32 colour = 0) { LogPrintCont(text, colour); }
    void LogPrintContSer(const char *text, quint32 colour = 0) { LogPrintCont(text, colour); }

    // What the gateway's console sends while the serial monitor runs, kept as it came. The view shows it as
    // a terminal does: another write that finds the console's last line still open starts a line of its
    // own on screen (consoleBreaks), while the log's bytes stay as written.
    void LogPrintConsole(const QByteArray &bytes) { append(bytes, 0, Write::Console); }
    // Where a write began on an open console line, ascending.
    const std::vector<qint64> &consoleBreaks() const { return m_consoleBreaks; }
    // The bytes as hex pairs, each followed by a blank, then CR LF.
    void LogPrintHex(const QByteArray &text, quint32 colour = 0);

    void setTimestamps(bool on) { m_timestamps = on; }
    bool timestamps() const { return m_timestamps; }
    using Clock = std::function<QTime()>;
    // Where the stamps take the time from; the local time of day unless a test hands in its own clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // While set, stamps carry this time instead of the clock's: a replayed frame's is when it was recorded.
    void setStampTime(std::optional<QTime> time) { m_stampTime = time; }

    const LogText &text() const { return m_text; }
    // The kind of the last write; during appended(), the one that was just appended.
    Write lastWrite() const { return m_lastWrite; }
    QByteArray toBytes() const { return m_text.text(); }
    // The colour runs that cover [from, to): the run in force at `from` first.
    std::vector<ColourRun> colourRuns(qint64 from, qint64 to) const;

signals:
    // Text was appended at the end; the view repaints at once.
    void appended();

private:
    void append(QByteArrayView bytes, quint32 colour, Write kind = Write::Text);
    void appendStamped(QByteArrayView bytes);
    bool atLineStart() const;

    LogText m_text;
    bool m_timestamps = false;
    Clock m_clock;
    std::optional<QTime> m_stampTime;
    std::vector<ColourRun> m_runs; // starts ascending; a new run only where the colour changes
    std::vector<qint64> m_consoleBreaks;
    Write m_lastWrite = Write::Text;
};
