#include "datafile.h"
#include "fuzzharness.h"

// The data-file reader on any bytes. Must hold: a file is either refused with a reason, or read into a
// grid of the announced size within the limits; the grid loads into the table soundly; and what the
// writer makes of the loaded table reads back to the very same texts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using FuzzHarness::require;
    FuzzHarness::ensureApplication();
    const DataFile::Parsed parsed =
        DataFile::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!parsed.grid) {
        require(!parsed.error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    const DataFile::Grid &grid = *parsed.grid;
    require(grid.rows >= 1 && grid.rows <= DataFile::maxIndex + 1, "row count out of range", grid.rows);
    require(grid.cols >= DataFile::minLastCol + 1 && grid.cols <= DataFile::maxIndex + 1,
            "column count out of range", -1, grid.cols);
    require(qint64(grid.rows) * grid.cols <= DataFile::maxCells, "too many cells", grid.rows, grid.cols);
    require(grid.texts.size() == grid.rows, "rows missing", grid.rows);
    for (int r = 0; r < grid.rows; ++r)
        require(grid.texts[r].size() == grid.cols, "cells missing", r);

    DeviceTable table;
    TelegramStore rowTlg;
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    layOut(table);
    table.setAllTexts(grid.rows, grid.cols, grid.texts);
    table.flushChanges();
    FuzzHarness::checkInvariants(table, rowTlg, [](const QByteArray &, int) { return false; });

    const DataFile::Parsed again = DataFile::parse(DataFile::format(table));
    require(again.grid.has_value(), "a written file does not read back");
    require(again.grid->rows == grid.rows && again.grid->cols == grid.cols,
            "the size changed on a round trip");
    require(again.grid->texts == grid.texts, "a cell changed on a round trip");
    return 0;
}
