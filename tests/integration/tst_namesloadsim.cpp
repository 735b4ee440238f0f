// A project's names and the bus load against pontebox-sim's field traffic: the names of its installation
// imported into the rows the session found, the sensors' values read as their data point types, the
// switches' values agreeing with the table, the load's series counting what the bus health counts; then
// the session's capture replayed at the desk gives the same values and the load of its recorded times.

#include "capturereader.h"
#include "csvtext.h"
#include "knxaddress.h"
#include "nameimport.h"
#include "qtwarnings.h"
#include "simtool.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace std::chrono_literals;

namespace {

// The simulator's built-in KNX installation and its sensors, as the site's project lists them.
const QByteArray knxProject = "\"Group name\";\"Address\";\"DatapointType\"\r\n"
                              "\"Lighting\";\"1/-/-\";\"\"\r\n"
                              "\"Kitchen\";\"1/3/19\";\"DPST-1-1\"\r\n"
                              "\"Hall\";\"1/3/21\";\"DPST-1-1\"\r\n"
                              "\"Garden\";\"1/3/23\";\"DPST-1-1\"\r\n"
                              "\"Living room dimmer\";\"1/3/33\";\"DPST-1-1\"\r\n"
                              "\"Bedroom dimmer\";\"1/3/35\";\"DPST-1-1\"\r\n"
                              "\"Garage\";\"1/4/1\";\"DPST-1-1\"\r\n"
                              "\"Outside temperature\";\"1/5/1\";\"DPST-9-1\"\r\n"
                              "\"Brightness\";\"1/5/2\";\"DPST-5-1\"\r\n"
                              "\"Wind\";\"1/5/3\";\"DPST-9-5\"\r\n"
                              "\"Clock\";\"1/5/5\";\"DPST-10-1\"\r\n"
                              "\"Energy\";\"1/5/7\";\"DPST-14-56\"\r\n";

// Its SCS installation as a plain list.
const QByteArray scsList = "12/31;Kitchen\n12/32;Hall\n12/33;Garden\n12/41;Living room\n14/11;Garage\n";

// The sensor addresses and what their values must look like.
const QList<std::pair<quint16, QString>> sensorValues = {
    {0x0D01, "^(1[5-9]|2[0-9])(\\.\\d{1,2})? °C$"}, // 15 to 29.9
    {0x0D02, "^\\d{1,3} %$"},
    {0x0D03, "^1?\\d(\\.\\d{1,2})? m/s$"}, // 0 to 19.9
    {0x0D05, "^[0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}$"},
    {0x0D07, "^[0-9A-F]{2}( [0-9A-F]{2}){3}$"}};

int rowsOnLine(const DeviceTable &table, const QString &line)
{
    int n = 0;
    for (int r = 1; r < table.rows(); ++r)
        n += table.text(r, DeviceTable::Line) == line;
    return n;
}

// Imports a list as File > "Import names..." does once the operator has said Yes to all.
NameImport::Plan importNames(Core &core, const QByteArray &bytes)
{
    const QString text = CsvText::decode(bytes);
    const ProjectNames::Format format = ProjectNames::formatFor(core.lastBus(), text);
    const ProjectNames::List list = ProjectNames::read(text, format);
    const NameImport::Plan plan = NameImport::plan(core.table(), list, format);
    NameImport::apply(core.table(), plan, true);
    if (format == ProjectNames::Format::KnxGroupAddresses)
        core.groupValues().setTypes(plan.types);
    return plan;
}

QString valueText(const Core &core, quint16 address)
{
    const std::optional<Knx::GroupValue> value = core.groupValues().lastValue(address);
    const std::optional<DatapointType> type = core.groupValues().type(address);
    return value && type ? datapointValueText(*type, *value) : QString();
}

int seriesTotal(const Core &core)
{
    const BusLoadSeries::Snapshot shot = core.busLoad().snapshot();
    return std::accumulate(shot.counts.cbegin(), shot.counts.cend(), 0);
}

} // namespace

class TestNamesLoadSim : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void knxFieldTrafficLiveAndReplayed()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--bus", "knx", "--traffic", "field", "--rate", "150"});
        QVERIFY2(sim.start(), sim.errors().constData());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.txt"));
        Tool tool(Line::Udp, sim);
        QVERIFY(!tool.core.startRecording(path));
        tool.core.openChannel();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        // Every sensor row and every light heard, then the names.
        QVERIFY(runUntil(
            [&] { return rowsOnLine(tool.table, "0D") >= 4 && rowsOnLine(tool.table, "0B") >= 7; }, 30s));
        const NameImport::Plan plan = importNames(tool.core, knxProject);
        QVERIFY2(plan.unmatched.isEmpty(), qPrintable(plan.unmatched.join(u' ')));
        QCOMPARE(tool.table.text(tool.table.rowOf(BusKey{0x0B, 0x13}), DeviceTable::DeviceName),
                 u"Kitchen"_qs);
        QCOMPARE(tool.table.text(tool.table.rowOf(BusKey{0x0D, 0x01}), DeviceTable::DeviceName),
                 u"Outside temperature"_qs);
        QCOMPARE(plan.types.size(), 11);

        QVERIFY(runUntil(
            [&] {
                return std::all_of(sensorValues.cbegin(), sensorValues.cend(),
                                   [&](const auto &s) { return tool.core.groupValues().lastValue(s.first); });
            },
            30s));
        tool.core.closeChannel();
        tool.core.stopRecording();
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());

        for (const auto &[address, pattern] : sensorValues) {
            const QString text = valueText(tool.core, address);
            QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(),
                     qPrintable(knxGroupAddress(address) + u' ' + text));
        }
        // A light's last value is what its row shows.
        int lightsCompared = 0;
        for (const quint8 adrs : {0x13, 0x15, 0x17}) {
            const int row = tool.table.rowOf(BusKey{0x0B, adrs});
            const QString status = tool.table.text(row, DeviceTable::Status);
            if (status != u"ON  " && status != u"OFF ")
                continue;
            QCOMPARE(valueText(tool.core, quint16(0x0B00 | adrs)), status == u"ON  " ? u"on"_qs : u"off"_qs);
            ++lightsCompared;
        }
        QVERIFY(lightsCompared > 0);
        // The load counts every frame the health counts.
        const qint64 telegrams = tool.health.telegrams();
        QVERIFY(telegrams > 50);
        QCOMPARE(seriesTotal(tool.core), telegrams);
        QCOMPARE(tool.core.busLoad().snapshot().bus, BusMode::Knx);

        // At the desk: the capture replayed into a fresh tool with the same project.
        QStringList liveLines;
        for (int r = 1; r < tool.table.rows(); ++r)
            liveLines += tool.core.groupValues().rowLines(tool.table.text(r, DeviceTable::Line),
                                                          tool.table.text(r, DeviceTable::Adrs));
        QVERIFY(liveLines.size() >= int(sensorValues.size()) + 6);
        RecordingFrontend frontend;
        Core desk(frontend);
        QVERIFY(!desk.startReplay(path, ReplayPace::AtOnce));
        QVERIFY(runUntil([&] { return !desk.replay().isRunning(); }, 30s));
        QCOMPARE(desk.replay().framesReplayed(), tool.core.recorder().framesRecorded());
        importNames(desk, knxProject);
        QStringList replayedLines;
        for (int r = 1; r < desk.table().rows(); ++r)
            replayedLines += desk.groupValues().rowLines(desk.table().text(r, DeviceTable::Line),
                                                         desk.table().text(r, DeviceTable::Adrs));
        QCOMPARE(replayedLines, liveLines);

        // The replay's load lies on the recorded times: it ends at the last frame's second.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CaptureReader reader(file);
        QVERIFY(!reader.readHeader());
        QDateTime last;
        for (auto entry = reader.next(); entry.kind != CaptureReader::Entry::Kind::End; entry = reader.next())
            if (entry.kind == CaptureReader::Entry::Kind::Frame)
                last = entry.frame.time;
        const BusLoadSeries::Snapshot shot = desk.busLoad().snapshot();
        QCOMPARE(shot.source, BusLoadSeries::Source::Replay);
        QCOMPARE(shot.end.toSecsSinceEpoch(), last.toSecsSinceEpoch());
        QCOMPARE(seriesTotal(desk), desk.replay().framesReplayed());
    }

    void scsFieldTraffic()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--bus", "scs", "--traffic", "field", "--rate", "150"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(Line::Serial, sim);
        tool.core.openChannel();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(runUntil(
            [&] {
                return tool.table.rowOf(BusKey{0x14, 0x11}) > 0 && tool.table.rowOf(BusKey{0x12, 0x41}) > 0;
            },
            30s));
        const NameImport::Plan plan = importNames(tool.core, scsList);
        QVERIFY(plan.types.isEmpty());
        QCOMPARE(tool.table.text(tool.table.rowOf(BusKey{0x14, 0x11}), DeviceTable::DeviceName),
                 u"Garage"_qs);
        QCOMPARE(tool.table.text(tool.table.rowOf(BusKey{0x12, 0x41}), DeviceTable::DeviceName),
                 u"Living room"_qs);
        runFor(1s);
        tool.core.closeChannel();
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
        QCOMPARE(seriesTotal(tool.core), tool.health.telegrams());
        QCOMPARE(tool.core.busLoad().snapshot().bus, BusMode::Scs);
    }
};

QTEST_GUILESS_MAIN(TestNamesLoadSim)
#include "tst_namesloadsim.moc"
