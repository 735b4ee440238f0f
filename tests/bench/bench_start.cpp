// The start of ponteva beside that of a bare Qt window holding one empty table view, in turns in one run:
// the time from starting the program to its first window painted, and its resident memory once started.
// Both programs run offscreen with a probe loaded into them as a Qt plugin, which notes the moment of the
// first paint and, a settling time later, the memory (see startprobe/startprobe.cpp). The bare window is
// given the size ponteva's window opens with, so that both paint as much; ponteva starts with the settings
// its first start (not counted) left, as it does on an operator's machine.
//
//   bench_start [--runs N] [--settle MS] [--ponteva PATH]
//     --runs N        starts of each program measured, after one not counted (default 10)
//     --settle MS     how long after the first paint the memory is read (default 1000)
//     --ponteva PATH  another build of ponteva to measure (default: this build's)
//
// The bare window is measured a second time with a line of text above its table, to show what painting any
// text at all adds to a start.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr double limitRatio = 1.1;

struct Start
{
    double paintMs = 0;
    qint64 rss = 0, anon = 0, file = 0, shmem = 0;
    QByteArray windowSize;
};

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One start of `program`, its home (and so its settings) in `home`.
std::optional<Start> startOnce(const QString &program, const QStringList &arguments,
                               const QTemporaryDir &home, const QString &probeDir, int settleMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("startprobe"));
    env.insert(QStringLiteral("STARTPROBE_SETTLE_MS"), QString::number(settleMs));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 startedAt = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s did not end\n", qPrintable(program));
        return std::nullopt;
    }
    Start start;
    bool painted = false, measured = false;
    const QByteArray errors = process.readAllStandardError();
    for (const QByteArray &line : errors.split('\n')) {
        long long at = 0, rss = 0, anon = 0, file = 0, shmem = 0;
        int width = 0, height = 0;
        if (std::sscanf(line.constData(), "startprobe: painted %lld window %dx%d", &at, &width, &height) ==
            3) {
            start.paintMs = double(at - startedAt) / 1e6;
            start.windowSize = QByteArray::number(width) + 'x' + QByteArray::number(height);
            painted = true;
        } else if (std::sscanf(line.constData(), "startprobe: rss %lld anon %lld file %lld shmem %lld", &rss,
                               &anon, &file, &shmem) == 4) {
            start = {start.paintMs, rss, anon, file, shmem, start.windowSize};
            measured = true;
        }
    }
    if (!painted || !measured) {
        std::fprintf(stderr, "%s gave no figures:\n%s\n", qPrintable(program), errors.constData());
        return std::nullopt;
    }
    return start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary
{
    std::vector<double> paintMs, rssMb, anonMb, fileMb;
};

void add(Summary &summary, const Start &start)
{
    summary.paintMs.push_back(start.paintMs);
    summary.rssMb.push_back(double(start.rss) / 1048576.0);
    summary.anonMb.push_back(double(start.anon) / 1048576.0);
    summary.fileMb.push_back(double(start.file) / 1048576.0);
}

void print(const char *name, const Summary &s)
{
    std::printf("%-14s %9.1f %8.1f %8.1f %10.2f %8.2f %8.2f %8.2f\n", name, median(s.paintMs),
                *std::min_element(s.paintMs.begin(), s.paintMs.end()),
                *std::max_element(s.paintMs.begin(), s.paintMs.end()), median(s.rssMb), median(s.anonMb),
                median(s.fileMb), *std::max_element(s.rssMb.begin(), s.rssMb.end()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The start of ponteva beside a bare Qt window."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Starts of each program."),
                                        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption settleOption(QStringLiteral("settle"),
                                          QStringLiteral("Milliseconds from the first paint to the memory."),
                                          QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption pontevaOption(QStringLiteral("ponteva"), QStringLiteral("The ponteva to start."),
                                           QStringLiteral("path"), QStringLiteral(PONTEVA_PATH));
    parser.addOptions({runsOption, settleOption, pontevaOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const int settleMs = std::max(1, parser.value(settleOption).toInt());
    const QString ponteva = parser.value(pontevaOption);
    const QString bare = QStringLiteral(BARE_WINDOW_PATH);
    const QString probeDir = QStringLiteral(STARTPROBE_DIR);

    // Not counted: it fills the file cache, tells the size of ponteva's window and leaves ponteva's settings
    // for the starts after it, as an operator's first start does.
    const QTemporaryDir pontevaHome, bareHome;
    const std::optional<Start> first = startOnce(ponteva, {}, pontevaHome, probeDir, settleMs);
    if (!first || !startOnce(bare, {}, bareHome, probeDir, settleMs))
        return 1;
    const QStringList bareArguments{QStringLiteral("--size"), QString::fromLatin1(first->windowSize)};

    const QStringList textArguments = bareArguments + QStringList{QStringLiteral("--text")};

    Summary ofBare, ofText, ofPonteva;
    for (int run = 0; run < runs; ++run) {
        // In turns, each first once in three runs, so that none has the machine to itself more often.
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (run + turn) % 3;
            const std::optional<Start> start =
                which == 0   ? startOnce(ponteva, {}, pontevaHome, probeDir, settleMs)
                : which == 1 ? startOnce(bare, bareArguments, bareHome, probeDir, settleMs)
                             : startOnce(bare, textArguments, bareHome, probeDir, settleMs);
            if (!start)
                return 1;
            add(which == 0 ? ofPonteva : which == 1 ? ofBare : ofText, *start);
        }
    }

    std::printf(
        "start to first painted window, and resident memory %d ms after it: %d starts each, in turns, "
        "offscreen, window %s\n",
        settleMs, runs, first->windowSize.constData());
    std::printf("%-14s %9s %8s %8s %10s %8s %8s %8s\n", "", "paint ms", "min", "max", "rss MiB", "anon",
                "file", "max rss");
    print("bare window", ofBare);
    print("+ a text line", ofText);
    print("ponteva", ofPonteva);
    const double timeRatio = median(ofPonteva.paintMs) / median(ofBare.paintMs);
    const double memoryRatio = median(ofPonteva.rssMb) / median(ofBare.rssMb);
    std::printf("ponteva / bare window (medians): time %.2f, memory %.2f (limit %.1f each)\n", timeRatio,
                memoryRatio, limitRatio);
    std::printf("the bare window with a line of text / without (medians): time %.2f, memory %.2f\n",
                median(ofText.paintMs) / median(ofBare.paintMs), median(ofText.rssMb) / median(ofBare.rssMb));
    std::printf("target: start_time_ratio %.2f %.1f\n", timeRatio, limitRatio);
    std::printf("target: start_memory_ratio %.2f %.1f\n", memoryRatio, limitRatio);
    return 0;
}
