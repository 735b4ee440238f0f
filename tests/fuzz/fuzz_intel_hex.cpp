// Fuzz target for the Intel HEX conversion: any bytes as a firmware file. Beyond what the sanitizers catch,
// it checks that the image always has the gateway's size, that a file said to hold no data gives a blank
// image, that the findings name real lines, and that the result does not depend on how the input arrives
// (whole, or a few bytes at a time, which splits CR LF pairs and long lines across reads).
#include "flashimage.h"
#include "intelhex.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Hands out its data at most `step` bytes a read.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(QByteArray data, qint64 step) : m_data(std::move(data)), m_step(step)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min({max, m_step, qint64(m_data.size()) - m_pos});
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_pos = 0;
};

bool sameFinding(const HexFinding &a, const HexFinding &b)
{
    return a.count == b.count && a.firstLine == b.firstLine;
}

void checkFinding(const HexFinding &f, int lines, const char *what)
{
    require((f.count == 0) == (f.firstLine == 0), what);
    require(f.firstLine >= 0 && f.firstLine <= lines, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer whole;
    whole.setData(text);
    whole.open(QIODevice::ReadOnly);
    const IntelHex::Conversion a = IntelHex::convert(whole);

    const HexCheck &check = a.check;
    require(a.image.size() == FlashImage::ImageSize, "image size");
    require(!a.readError, "read error on a buffer");
    if (check.noData())
        require(a.image == QByteArray(FlashImage::ImageSize, FlashImage::Erased),
                "no data but image not blank");
    // Every line ends in CR, LF or the end of the input, so there are at most size + 1 lines.
    const int lines = int(size) + 1;
    checkFinding(check.badChecksum, lines, "checksum finding");
    checkFinding(check.malformed, lines, "malformed finding");
    checkFinding(check.dropped, lines, "dropped finding");
    checkFinding(check.segmentAddress, lines, "segment finding");
    checkFinding(check.unread, lines, "unread finding");
    if (check.unread)
        require(check.unread.firstLine > check.stopLine && check.stopLine > 0, "unread before the stop");
    require(check.sound() == check.describe().isEmpty(), "sound file with findings, or the reverse");

    TrickleDevice trickle(text, 1 + qint64(size % 5));
    const IntelHex::Conversion b = IntelHex::convert(trickle);
    require(b.image == a.image, "image depends on the reads");
    require(sameFinding(b.check.badChecksum, check.badChecksum) &&
                sameFinding(b.check.malformed, check.malformed) &&
                sameFinding(b.check.dropped, check.dropped) &&
                sameFinding(b.check.segmentAddress, check.segmentAddress) &&
                sameFinding(b.check.unread, check.unread) && b.check.stopLine == check.stopLine &&
                b.check.endRecordSeen == check.endRecordSeen && b.check.bytesStored == check.bytesStored,
            "check depends on the reads");
    return 0;
}
