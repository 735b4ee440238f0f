// The run's journal against pontebox-sim's field traffic: every frame of a session is journalled as the
// recorder wrote it; a device's history, the log's filter and the export agree with the rows' own counts
// of their telegrams; a replay of the recording at the desk gives the same history and export.

#include "capturereader.h"
#include "csvreader.h"
#include "devicehistory.h"
#include "displaylines.h"
#include "framefilter.h"
#include "hexstring.h"
#include "journaltexts.h"
#include "logfilter.h"
#include "qtwarnings.h"
#include "shownlines.h"
#include "simtool.h"
#include "telegramexport.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QList<CaptureFrame> framesOf(const QString &capture)
{
    QList<CaptureFrame> frames;
    QFile file(capture);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    CaptureReader reader(file);
    if (reader.readHeader())
        return frames;
    for (auto entry = reader.next(); entry.kind != CaptureReader::Entry::Kind::End; entry = reader.next()) {
        if (entry.kind == CaptureReader::Entry::Kind::Frame)
            frames.append(entry.frame);
    }
    return frames;
}

QList<QStringList> exported(const QString &path, const Core &core)
{
    if (TelegramExport::write(path, core.journal(), core.log().text()))
        return {};
    return CsvReader::readFile(path);
}

// The rows of a table that hold devices the bus named.
QList<std::pair<int, BusKey>> busRows(const DeviceTable &table)
{
    QList<std::pair<int, BusKey>> rows;
    for (int row = 1; row < table.rows(); ++row) {
        if (const auto key =
                BusKey::fromTexts(table.text(row, DeviceTable::Line), table.text(row, DeviceTable::Adrs)))
            rows.append({row, *key});
    }
    return rows;
}

// Each device's history as its frames' hex, newest first.
QMap<quint16, QStringList> histories(const Core &core)
{
    QMap<quint16, QStringList> all;
    for (const auto &[row, key] : busRows(core.table())) {
        const DeviceHistory history(core.journal(), core.log().text(), key);
        QStringList frames;
        for (int r = 0; r < history.rowCount(); ++r)
            frames.append(history.texts(r).mid(DeviceHistory::Frame).join(u'|'));
        all.insert(key.code(), frames);
    }
    return all;
}

QStringList withoutTimes(QList<QStringList> records)
{
    QStringList rows;
    for (QStringList &record : records)
        rows.append(record.mid(1).join(u'|'));
    return rows;
}

} // namespace

class TestWatchSim : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void journalOfASessionAndItsReplay_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QString>("bus");
        QTest::newRow("KNX on UDP") << Line::Udp << "knx";
        QTest::newRow("SCS on the serial line") << Line::Serial << "scs";
    }
    void journalOfASessionAndItsReplay()
    {
        QFETCH(Line, channel);
        QFETCH(QString, bus);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--bus", bus, "--traffic", "field", "--rate", "150"});
        QVERIFY2(sim.start(), sim.errors().constData());
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("site.txt"));

        Tool tool(channel, sim);
        QVERIFY(!tool.core.startRecording(capture));
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(runUntil([&] { return tool.core.journal().size() >= 300; }, 30s));
        tool.session.closeClicked();
        tool.core.stopRecording();
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());

        // Every frame recorded is journalled, in the same order, with the same bytes, link and bus, at the
        // time the recorder gave it; its line in the log is the frame's hex.
        const FrameJournal &journal = tool.core.journal();
        const QList<CaptureFrame> frames = framesOf(capture);
        QCOMPARE(journal.size(), frames.size());
        const LogText &text = tool.log.text();
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const JournalFrame kept = journal.at(i);
            QCOMPARE(journal.payload(i, text), frames[i].payload);
            QCOMPARE(kept.link, frames[i].link);
            QCOMPARE(kept.busMode, frames[i].busMode);
            QVERIFY2(qAbs(kept.msecs - frames[i].time.toMSecsSinceEpoch()) <= 20,
                     qPrintable(QString::number(i)));
            QVERIFY(
                text.line(journal.logLine(i, text)).endsWith(Hex::StringToHex(frames[i].payload).toLatin1()));
        }

        // A device's history, and the log filtered to the device, hold as many frames as its row counted
        // telegrams, newest first; the log's bytes stay as they were.
        const QByteArray log = tool.log.toBytes();
        DisplayLines lines(text);
        lines.update(tool.log.consoleBreaks());
        LogFilter filter(journal);
        ShownLines shown(text, lines);
        shown.setFilter(&filter);
        const QList<std::pair<int, BusKey>> rows = busRows(tool.table);
        QVERIFY(rows.size() >= 3);
        qint64 frameLines = 0;
        for (const auto &[row, key] : rows) {
            const DeviceHistory history(journal, text, key);
            QCOMPARE(history.rowCount(), tool.core.rowActivity().count(row));
            filter.setFilter({{AddressPattern::of(key)}, {}});
            QCOMPARE(shown.count(), history.rowCount());
            for (int r = 0; r < history.rowCount(); ++r) {
                if (r > 0)
                    QVERIFY(history.frameAt(r) < history.frameAt(r - 1));
                const QByteArray line = text.mid(shown.start(r), shown.end(r) - shown.start(r));
                QCOMPARE(QString::fromLatin1(line.trimmed()),
                         history.texts(history.rowCount() - 1 - r)[DeviceHistory::Frame]);
            }
            frameLines += shown.count();
        }
        QVERIFY(frameLines > 0);
        filter.clear();
        QCOMPARE(shown.count(), lines.count());
        QCOMPARE(tool.log.toBytes(), log);

        // The export: a record a telegram, the raw bytes of every frame in order.
        const QList<QStringList> live = exported(dir.filePath(QStringLiteral("live.csv")), tool.core);
        QCOMPARE(live[0], TelegramExport::header());
        QStringList raws;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            for (int d = 0; d < qMax(1, journal.at(i).deviceCount); ++d)
                raws.append(JournalTexts::hexPairs(frames[i].payload));
        }
        QCOMPARE(live.size(), raws.size() + 1);
        for (qsizetype r = 1; r < live.size(); ++r)
            QCOMPARE(live[r].last(), raws[r - 1]);

        // At the desk, the recording replayed: the same journal but for the times, which are the
        // recording's, and so the same histories and the same export.
        RecordingFrontend frontend;
        Core desk(frontend);
        QVERIFY(!desk.startReplay(capture, ReplayPace::AtOnce));
        QVERIFY(runUntil([&] { return !desk.replay().isRunning(); }, 30s));
        QCOMPARE(desk.journal().size(), frames.size());
        for (qsizetype i = 0; i < frames.size(); ++i)
            QCOMPARE(desk.journal().at(i).time(), frames[i].time);
        QCOMPARE(histories(desk), histories(tool.core));
        const QList<QStringList> replayed = exported(dir.filePath(QStringLiteral("desk.csv")), desk);
        QCOMPARE(withoutTimes(replayed), withoutTimes(live));
        QCOMPARE(replayed[1][0], frames[0].time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    }
};

QTEST_GUILESS_MAIN(TestWatchSim)
#include "tst_watchsim.moc"
