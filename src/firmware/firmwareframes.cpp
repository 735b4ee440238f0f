/*
 * Builds the byte strings of a firmware update and judges the replies to it. blockPayloads() and
 * endPayload() give bare payloads, which the caller passes through frame() one by one.
 */
#include "firmwareframes.h"

#include "flashimage.h"
#include "hexstring.h"

namespace FirmwareFrames {

namespace {
constexpr char Mark1 = 0x0A;
constexpr char Mark2 = 0x07;
constexpr char HeaderType = 0x01;
constexpr char TrailerType = 0x02;
constexpr char EndType = char(0x80);
constexpr int DataPerFrame = 8;
} // namespace

QByteArray startRequest()
{
    return QByteArray("@\x11", 2);
}

QByteArray frame(QByteArrayView payload)
{
    QByteArray bytes;
    bytes.reserve(3 + payload.size());
    // The length counts the two marks and the payload but not itself: a payload of 4 bytes gives
    // 6.
    bytes.append(char(payload.size() + 2)).append(Mark1).append(Mark2).append(payload);
    return bytes;
}

QList<QByteArray> blockPayloads(quint16 address, QByteArrayView block)
{
    QList<QByteArray> payloads;
    payloads.reserve(BlockFrameCount);
    payloads.append(QByteArray(1, HeaderType) + Hex::BinString2(address) + char(FlashImage::BlockSize));
    for (qsizetype at = 0; at < block.size(); at += DataPerFrame)
        payloads.append(block.sliced(at, std::min<qsizetype>(DataPerFrame, block.size() - at)).toByteArray());
    payloads.append(QByteArray(1, TrailerType) + Hex::BinString2(quint16(FlashImage::byteSum(block))));
    return payloads;
}

QByteArray endPayload()
{
    return QByteArray(1, EndType);
}

bool refuses(QByteArrayView body)
{
    // Without the cast, a signed char would make F5 negative and the reply would pass as an
    // acceptance.
    return body.size() >= 3 && quint8(body[2]) >= RefusedFrom;
}

QByteArray timeoutReply()
{
    // The third byte is F5, which is 245 and so not below RefusedFrom.
    return QByteArray::fromHex("0020F52020");
}

} // namespace FirmwareFrames
