// Saves and loads a device table of many rows through the data file and prints what each takes: the
// whole DataFileWrite (format, write, commit) and the whole DataFileRead (read, parse, replace the table),
// then the parts without the file: formatting, parsing, and filling the table.
//
//   bench_datafile [--rows N] [--runs N]
//     --rows N  device rows besides the title row (default 32,767: the largest file, 32,768 lines of cells)
//     --runs N  saves and loads timed (default 7); the best and the median are printed

#include "datafile.h"
#include "devicetable.h"
#include "hexstring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// A table as a busy installation fills it: every cell of a device row written.
QList<QStringList> deviceTable(int rows)
{
    QList<QStringList> texts;
    texts.append({"Line", "Adrs", "Sub", "Tipo ", "Device name", "last cmd", "Status", "CLK ", "  COM",
                  "MANDS", "    ", "maxP"});
    const QString types[] = {QStringLiteral("LUCE"), QStringLiteral("DIM"), QStringLiteral("TAP")};
    for (int r = 1; r <= rows; ++r) {
        texts.append({Hex::HexString(quint32(r >> 8), 2), Hex::HexString(quint32(r & 0xFF), 2),
                      r % 2 ? QString() : QStringLiteral("01"), types[r % 3],
                      QStringLiteral("room %1, east wall").arg(r), QStringLiteral("81 "),
                      QStringLiteral("ON  "), QStringLiteral("ON  "), QStringLiteral("OFF "),
                      r % 3 == 1 ? QStringLiteral("MORE") : QString(),
                      r % 3 == 1 ? QStringLiteral("LESS") : QString(), QString::number(r % 1000)});
    }
    return texts;
}

// Wall time and the CPU time of this thread: on a machine shared with other work the wall time also counts
// the waits for a core, the CPU time only this program's work.
class Stopwatch
{
public:
    void start()
    {
        m_wall.start();
        m_cpu = cpuNow();
    }
    void stop(std::vector<double> &wall, std::vector<double> &cpu) const
    {
        wall.push_back(double(m_wall.nsecsElapsed()) / 1e6);
        cpu.push_back((cpuNow() - m_cpu) * 1e3);
    }

private:
    static double cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

struct Timings
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void print(const char *name, const Timings &t)
{
    std::printf("  %-21s wall: best %7.1f ms, median %7.1f ms   cpu: median %7.1f ms\n", name,
                *std::min_element(t.wall.begin(), t.wall.end()), median(t.wall), median(t.cpu));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rows = 32767;
    int runs = 7;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == u"--runs")
            runs = args[i + 1].toInt();
    }
    rows = std::clamp(rows, 0, DataFile::maxIndex);
    runs = std::max(runs, 1);

    const QList<QStringList> texts = deviceTable(rows);
    DeviceTable source;
    source.setAllTexts(int(texts.size()), DeviceTable::ColumnCount, texts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("house.txt"));

    Timings save, load, format, parse, fill;
    Stopwatch clock;
    for (int run = 0; run < runs; ++run) {
        clock.start();
        const DataFileStatus saved = DataFileWrite(source, path);
        clock.stop(save.wall, save.cpu);
        // Loading replaces a table that already holds a different one, as in the window.
        DeviceTable target;
        target.setAllTexts(2, DeviceTable::ColumnCount, {texts.value(0), texts.value(1)});
        clock.start();
        const DataFileStatus loaded = DataFileRead(target, path);
        clock.stop(load.wall, load.cpu);
        if (!saved.ok || !loaded.ok || target.rows() != source.rows() ||
            target.text(rows, DeviceTable::DeviceName) != source.text(rows, DeviceTable::DeviceName)) {
            std::fprintf(stderr, "the round trip failed: %s%s\n", qPrintable(saved.reason),
                         qPrintable(loaded.reason));
            return 1;
        }

        clock.start();
        const QByteArray bytes = DataFile::format(source);
        clock.stop(format.wall, format.cpu);
        clock.start();
        const DataFile::Parsed parsed = DataFile::parse(bytes);
        clock.stop(parse.wall, parse.cpu);
        DeviceTable filled;
        filled.setAllTexts(2, DeviceTable::ColumnCount, {texts.value(0), texts.value(1)});
        clock.start();
        filled.setAllTexts(parsed.grid->rows, parsed.grid->cols, parsed.grid->texts);
        clock.stop(fill.wall, fill.cpu);
    }
    std::printf("data file: %d rows of %d cells, %.2f MB, %d runs\n", rows + 1, int(DeviceTable::ColumnCount),
                double(QFileInfo(path).size()) / 1e6, runs);
    print("save (DataFileWrite)", save);
    print("load (DataFileRead)", load);
    std::printf("  of which, without the file:\n");
    print("  format", format);
    print("  parse", parse);
    print("  table fill", fill);
    return 0;
}
