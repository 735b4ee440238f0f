#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

struct AppState;
class EventLog;
class FirmwareSink;

// Sends a firmware image to the gateway in acknowledged blocks of 64 bytes: the step machine
// BinFlashFileRead. start() makes its first call, which sends the start request and starts the receive
// loop's tick; from then on the tick hands over each reply frame's body (replyReceived) or each tick on
// which nothing came (silentTick). After 21 silent ticks in a row the transfer takes the time-out reply,
// which counts as a refusal. Blank blocks are skipped within the same tick; a refused or unanswered block
// is sent again, up to 20 times in a row; the end frame follows the last block, and the channel is closed.
//
// Steps (fwStep): 0 idle, 1 start request sent, 2 next block to read, 20 block to send, 3 block sent,
// 4 block refused.
//
// Replies carry no block address, so the transfer keeps count of the replies the gateway still owes: one
// for the start request and one for every block sent. A gateway slower than the 21 ticks answers after
// the block was marked "r"; that late reply is still the block's own, and an acceptance counts as one
// instead of sending the block again. Replies still owed for a block or a start request that is settled
// are not taken for the next block's: the next block waits until they have come, or until the gateway
// has been silent for HoldTimeOuts time-outs, or two longer than its slowest answer so far when that is
// more (then they are taken as lost).
// The slowest answer counts the time-outs from the last copy sent to its answer, never time-outs without
// one, so a silent start request or a lost answer does not slow the rest of the update. A refused or
// unanswered block goes again at the very next reply or time-out reply.
class FirmwareTransfer : public QObject
{
    Q_OBJECT

public:
    // Silent ticks in a row after which the time-out reply stands for the gateway's answer.
    static constexpr int SilentTicks = 20;
    // Time-outs in a row, at the least, after which replies still owed for a settled block are taken as
    // lost: a gateway slower than the time-out answers the copies of a block one flash write apart.
    static constexpr int HoldTimeOuts = 8;
    // Refusals or time-outs of one block in a row that end the transfer.
    static constexpr int RetryLimit = 20;

    enum class Outcome { Completed, Cancelled, GaveUp };
    Q_ENUM(Outcome)

    FirmwareTransfer(AppState &state, EventLog &log, FirmwareSink &sink, QObject *parent = nullptr);

    // Reads the image file and makes the first call: the start request goes out. Returns an error for the
    // operator, empty when the transfer runs.
    QString start(const QString &imageFile);
    // The body of one reply frame from the gateway, its length byte left out.
    void replyReceived(const QByteArray &body);
    // A tick of the receive loop on which no byte came.
    void silentTick();
    // Stops a running transfer without the end frame and closes the channel.
    void cancel();

    bool running() const { return m_fwStep != 0; }
    int fwStep() const { return m_fwStep; }
    qint16 fwTimeout() const { return m_fwTimeout; }
    const QByteArray &pendingFrames() const { return m_pendingFrames; }
    int blocksToSend() const { return m_blocksToSend; }
    int blocksSent() const { return m_blocksSent; }

signals:
    void progress(int blocksSent, int blocksToSend);
    void finished(FirmwareTransfer::Outcome outcome);

private:
    enum Step { Idle = 0, AwaitStart = 1, ReadNext = 2, Sent = 3, Refused = 4, Send = 20 };
    // What a reply or time-out is, by the replies still owed.
    enum class Event { Answer, Stale, Unsolicited, TimeOut };
    struct Input
    {
        bool timeout;
        QByteArray body;
    };

    // 1: a blank block was skipped, call again at once; 0: wait for the next reply.
    int BinFlashFileRead(const QString &imageFile);
    int firstCall(const QString &imageFile);
    QByteArray ReadBin(int length);
    void WriteFwFrame(const QByteArray &payload);
    void FlushFwFrames();
    void ClearFwFrames();

    // Takes the queued replies and time-outs, and a cancel, unless a step is running.
    void process();
    Event classify(const Input &input);
    // The start request or the block is done with; replies it still owes become stale.
    void settle();
    // Whether the block held back for stale replies may go now.
    bool holdEnds();
    void sendBlock(int sum);
    void endSequence();
    void abandon(Outcome outcome, const QString &line);
    bool udp() const;

    AppState &m_state;
    EventLog &m_log;
    FirmwareSink &m_sink;

    int m_fwStep = Idle;
    qint16 m_fwTimeout = 0;
    QByteArray m_rxData;
    QByteArray m_image; // the image file, read whole at the start
    qint32 m_fwFileLength = 0;
    qint32 m_fwBytesRead = 0;
    qint32 m_fwBlockStart = 0;
    QByteArray m_fwBlock;
    QByteArray m_fwBlockAddress;
    QByteArray m_fwBlockSum;
    QByteArray m_pendingFrames;

    int m_blocksToSend = 0;
    int m_blocksSent = 0;
    int m_failures = 0; // refusals and time-outs of the current block in a row
    bool m_marksOpen = false;

    Event m_event = Event::Unsolicited;
    int m_owedCurrent = 0; // replies owed for the start request or the block being sent
    int m_owedSettled = 0; // replies owed for what is done with
    int m_sinceSend = 0;   // time-outs since a block was last sent
    int m_slowest = 0;     // the most time-outs an answer came after its block was last sent
    bool m_holding = false;
    int m_holdTimeouts = 0;

    // A write on the serial line lets events run, so a cancel, or a reply, can arrive inside a step; they
    // wait until the step is over.
    bool m_inStep = false;
    bool m_cancelRequested = false;
    std::deque<Input> m_inputs;
};
