#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DeviceTable;

// The device data file: the whole grid, title row and every column included, as Latin-1 text with CR LF
// line ends.
//
//   R,C                      R = rows - 1, C = columns - 1, unquoted
//   "cell","cell",...,"cell",  one line per grid row from row 0: every cell quoted, each followed by a comma
//
// A double quote inside a cell is written doubled and read back as one, so no cell is ever cut short; a
// table without double quotes gives exactly the plain format above. Only the cells' texts are kept.
namespace DataFile {

// Larger files are refused before they are read: a sound file of the largest table is a few MiB.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;
// R and C are 16-bit signed numbers. A device table needs its Line and Adrs columns to find devices by,
// so C is at least 1.
constexpr int maxIndex = 32767;
constexpr int minLastCol = 1;
// Cells of the whole grid: room for every row at far more columns than the table's twelve, while a file
// of tiny cells cannot make the tool take gigabytes.
constexpr qint64 maxCells = qint64(1) << 22;

struct Grid
{
    int rows = 0;
    int cols = 0;
    QList<QStringList> texts; // rows lists of cols texts
};

// The file's bytes for the table.
QByteArray format(const DeviceTable &grid);

// The table a file's bytes hold, or why they hold none: every row that line 1 announces must be there,
// each with exactly C + 1 cells. Lines after the last announced row are not read.
struct Parsed
{
    std::optional<Grid> grid;
    QString error; // for the operator, when there is no grid
};
Parsed parse(QByteArrayView bytes);

} // namespace DataFile

// What a save or a load came to; the reason is for the operator.
struct DataFileStatus
{
    bool ok = true;
    QString reason;
};

// Writes the whole grid to the file at path. The file is replaced only once it is complete: a failure
// leaves any file that was there as it was. A grid whose file DataFileRead would refuse (too many rows,
// columns or cells, or too many bytes) is not written at all, and the reason says why.
DataFileStatus DataFileWrite(const DeviceTable &grid, const QString &path);

// Reads the whole file at path and, only when it is sound, replaces the grid's size and texts by it in one
// step; colours and bold flags are not touched, and a telegram store that follows the grid forgets what
// its rows learned. Otherwise the grid stays as it was.
DataFileStatus DataFileRead(DeviceTable &grid, const QString &path);
