#pragma once

#include <QStringList>
#include <QtGlobal>

// What the Intel HEX conversion found wrong with a file while converting it. The conversion goes on
// regardless; a file with any finding is put to the operator before anything is flashed, because an image
// made from a damaged file can leave the gateway without a working program.
struct HexFinding
{
    int count = 0;
    int firstLine = 0; // 1-based line of the first occurrence, 0 when none

    void note(int line)
    {
        if (count++ == 0)
            firstLine = line;
    }
    explicit operator bool() const { return count > 0; }
};

struct HexCheck
{
    // Records whose checksum does not match their bytes, or is missing.
    HexFinding badChecksum;
    // Records with characters that are not hex digits, or cut short before the end of their data: their
    // data is not used (an address record of this kind stops the records after it until the next one).
    HexFinding malformed;
    // Data records, or their ends, that fall outside the image and are left out of it.
    HexFinding dropped;
    // Extended segment address records with a segment other than 0: the conversion does not apply them,
    // so the data after them may not lie where the file means it to.
    HexFinding segmentAddress;
    // Record lines after the line at which the conversion stopped early (at a line that is not a record,
    // or at the line cap); stopLine is that line.
    HexFinding unread;
    int stopLine = 0;
    bool endRecordSeen = false;
    // Data bytes written into the image.
    qint64 bytesStored = 0;

    bool noData() const { return bytesStored == 0; }
    bool sound() const
    {
        return !badChecksum && !malformed && !dropped && !segmentAddress && !unread && endRecordSeen &&
               !noData();
    }
    // One sentence per finding, for the operator; empty for a sound file.
    QStringList describe() const;
};
