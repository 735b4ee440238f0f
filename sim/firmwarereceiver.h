#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>

// The gateway's update mode: checks the framed blocks of a firmware image as they come and collects the
// image. Pure: it is fed bytes and says what to answer; sending and writing files are the caller's.
//
// Every frame is a length byte L, the bytes 0A 07 and L - 2 payload bytes. A block is, in this order,
//   header   06 0A 07 01 aL aH 40            (file offset, low byte first; 64 bytes follow)
//   data     0A 0A 07 + 8 bytes, eight times
//   trailer  05 0A 07 02 sL sH               (plain sum of the 64 data bytes, low byte first)
// and the transfer ends with 03 0A 07 80. Each trailer gets exactly one verdict, so that the sender receives
// one reply per block: accepted; refused (a block that is malformed, out of order, outside the image, at an
// offset that is not a multiple of 64 or whose sum is wrong, or one refused on request), not stored; or, on request, left unanswered and not
// stored. Bytes that cannot be a frame are skipped one at a time, reported once per run as stray, and
// spoil the block they fall into. The bytes may arrive in any pieces.
class FirmwareReceiver
{
public:
    static constexpr int ImageSize = 63488;
    static constexpr int BlockSize = 64;
    static constexpr int DataFrames = 8;

    struct Outcome
    {
        // Stray: bytes or frames out of place, outside the verdict on a block (reason says what).
        // Unanswered: a sound block dropped without a reply, on request.
        enum class Kind { Accepted, Refused, Unanswered, Stray, Finished };
        Kind kind = Kind::Refused;
        int offset = -1;        // the block's offset, when its header was read
        QString reason;         // why a block was refused, or what was out of place
        bool onRequest = false; // refused or unanswered on request, although sound
    };

    // Block number (offset / 64) -> how many times to refuse it, or to leave it unanswered, although it is
    // sound.
    struct Requests
    {
        QHash<int, int> refusals;
        QHash<int, int> silences;
    };
    explicit FirmwareReceiver(Requests requests = {});

    // Consumes frames up to and including the end frame; bytes after it stay for takeRest(). With
    // stopAtVerdict it also stops after a trailer's verdict, so that what came after the block can be
    // told apart (a flash chip being written loses it).
    QList<Outcome> feed(QByteArrayView bytes, bool stopAtVerdict = false);

    bool finished() const { return m_finished; }
    QByteArray takeRest();
    const QByteArray &image() const { return m_image; }
    int blocksAccepted() const { return m_accepted; }
    int blocksRefused() const { return m_refused; }

    // Reply frames: the body's third byte below 240 accepts, 240 or more refuses.
    static QByteArray acceptFrame();
    static QByteArray refuseFrame();
    // A reply frame drawn from all the contract allows: accepting, a body of 00 20 X 20 20 with X from 0 to
    // 239 or a body shorter than three bytes; refusing, X from 240 to 255.
    static QByteArray replyFrame(bool accept, QRandomGenerator &random);
    static bool isVerdict(Outcome::Kind kind)
    {
        return kind == Outcome::Kind::Accepted || kind == Outcome::Kind::Refused ||
               kind == Outcome::Kind::Unanswered;
    }

private:
    void spoil(const QString &reason);
    void resetBlock();
    void handleFrame(QByteArrayView payload, QList<Outcome> &outcomes);
    Outcome judgeBlock(quint16 announcedSum);
    static bool takeRequest(QHash<int, int> &requests, int block);

    Requests m_requests;
    bool m_inStrayRun = false;
    QByteArray m_buffer;
    QByteArray m_image;
    bool m_finished = false;
    int m_accepted = 0;
    int m_refused = 0;

    // The block being received.
    bool m_inBlock = false;
    int m_offset = -1;
    int m_dataFrames = 0;
    QByteArray m_data;
    QString m_spoiled; // non-empty: the reason this block will be refused
};
