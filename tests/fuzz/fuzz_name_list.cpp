#include "csvtext.h"
#include "datafile.h"
#include "fuzzharness.h"
#include "groupvalues.h"
#include "knxaddress.h"
#include "nameimport.h"

#include <QSet>

// A list of names on any bytes: the first byte chooses the format (bit 0: SCS) and whether names that
// rows have are replaced (bit 1); the rest is the file. Must hold: every entry and bad line has a line of
// the file, no address is listed twice, a KNX address reads back from its three-level text; the import
// writes only the "Device name" cells of the rows it planned, each a name as typed ones are (Latin-1, no
// control character, within the cell's limit), and the data file keeps them. The same bytes as a KNX frame
// give the group values nothing to trip on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using FuzzHarness::require;
    FuzzHarness::ensureApplication();
    if (size == 0)
        return 0;
    const bool scs = data[0] & 1;
    const bool replace = data[0] & 2;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const ProjectNames::Format format =
        scs ? ProjectNames::Format::ScsAddresses : ProjectNames::Format::KnxGroupAddresses;
    const QString text = CsvText::decode(bytes);
    const ProjectNames::List list = ProjectNames::read(text, format);

    const qint64 lines = text.count(u'\n') + text.count(u'\r') + 1;
    QSet<quint16> addresses;
    for (const ProjectNames::Entry &entry : list.entries) {
        require(entry.line >= 1 && entry.line <= lines, "an entry beyond the file", int(entry.line));
        require(!addresses.contains(entry.address), "an address listed twice", entry.address);
        addresses.insert(entry.address);
        if (!scs)
            require(parseKnxGroupAddress(knxGroupAddress(entry.address)) == entry.address,
                    "an address that does not read back", entry.address);
    }
    for (const ProjectNames::BadLine &bad : list.malformed)
        require(bad.line >= 1 && bad.line <= lines && !bad.reason.isEmpty(), "a bad line beyond the file",
                int(bad.line));

    DeviceTable table;
    layOut(table);
    for (const quint16 key : {0x0B13, 0x0B15, 0x0D01, 0x1231, 0x1001})
        table.findGridRow(BusKey{quint8(key >> 8), quint8(key & 0xFF)});
    table.setText(2, DeviceTable::DeviceName, QStringLiteral("hall"));
    const QByteArray before = DataFile::format(table);
    const NameImport::Plan plan = NameImport::plan(table, list, format);
    require(DataFile::format(table) == before, "a plan changed the table");
    const int written = NameImport::apply(table, plan, replace);
    require(written <= plan.intoEmpty.size() + (replace ? plan.overNamed.size() : 0), "more names written");
    for (int r = 0; r < table.rows(); ++r) {
        const QString name = table.text(r, DeviceTable::DeviceName);
        if (r > 0 && r != 2)
            require(name.size() <= DeviceTable::deviceNameLimit, "a name longer than its cell", r);
        for (QChar c : name)
            require(c.unicode() >= 0x20 && c.unicode() <= 0xFF && (c.unicode() < 0x7F || c.unicode() >= 0xA0),
                    "a character a typed name cannot hold", r);
    }
    const DataFile::Parsed original = DataFile::parse(before);
    const DataFile::Parsed again = DataFile::parse(DataFile::format(table));
    require(again.grid.has_value(), "the table's file does not read back");
    require(again.grid->rows == table.rows(), "rows added or dropped");
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.cols(); ++c) {
            if (c != DeviceTable::DeviceName)
                require(original.grid->texts[r][c] == table.text(r, c), "a cell other than a name changed", r,
                        c);
            require(again.grid->texts[r][c] == table.text(r, c), "a cell changed on a round trip", r, c);
        }
    }

    GroupValues values;
    values.knxFrame(bytes);
    if (const std::optional<Knx::GroupValue> value = Knx::groupValue(bytes))
        for (const char *type : {"1.001", "5.001", "9.001", "9.004", "14.056"})
            require(!datapointValueText(*DatapointType::parse(QString::fromLatin1(type)), *value).isEmpty(),
                    "a value without a text");
    return 0;
}
