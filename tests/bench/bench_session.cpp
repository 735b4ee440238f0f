// A session against pontebox-sim over UDP on 127.0.0.1, the table and the log on screen (offscreen), and
// what it costs: the time from "Open channel" to "START connection" against a gateway that answers at
// once, then for each traffic rate the telegrams sent and decoded, the latency from the datagram that
// completes a frame leaving for the tool to the frame's row being written, and the tool's CPU time per
// telegram. A relay on its own thread stands between simulator and tool and stamps each frame as it passes.
// An idle session (no traffic) is measured first: its ticks cost CPU whatever comes, and the figure per
// telegram is what the telegrams add to that. Before it, for each rate, a bare event loop that does nothing
// but read the datagrams: what waking for one costs this machine, under any figure a telegram.
//
//   bench_session [--seconds N] [--rates R,R,...] [--no-views] [--record FILE] [--all-on]
//     --seconds N    how long each rate runs (default 60)
//     --rates        telegrams per second (default 50,400)
//     --no-views     without the table and log views, to tell their share of the cost
//     --record FILE  every frame is also recorded to the bus capture FILE, as File > "Record bus..." does
//     --all-on       with everything the live view shows switched on: timestamps in the log, rows that
//                    light up (and their fade repainted), the bus health in a status bar
//
// Lines "target: NAME VALUE LIMIT" give the figures that have a limit, for scripts/bench.sh: with the
// views on, the p99 latency and the telegrams lost at 50 and 400 a second; with --all-on and --record
// too, the CPU time per telegram all told.

#include "bushealth.h"
#include "busstatusbar.h"
#include "core.h"
#include "devicetablelayout.h"
#include "logview.h"
#include "quietfrontend.h"
#include "rowhighlighter.h"
#include "simprocess.h"
#include "windowbeat.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QNetworkDatagram>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Passes datagrams between the tool and the simulator; while counting, stamps every frame (a length byte
// and its bytes) that the simulator sends at the moment the datagram completing it leaves for the tool.
class Relay : public QThread
{
public:
    Relay(quint16 simPort) : m_simPort(simPort) {}

    quint16 toolSide() const { return m_toolSidePort.load(); }
    void setCounting(bool counting)
    {
        const std::lock_guard lock(m_mutex);
        m_counting = counting;
        m_stream.clear();
    }
    std::vector<Clock::time_point> takeStamps()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_stamps, {});
    }

protected:
    void run() override
    {
        QUdpSocket toolSide;
        QUdpSocket simSide;
        toolSide.bind(QHostAddress::LocalHost, 0);
        simSide.bind(QHostAddress::LocalHost, 0);
        QHostAddress tool;
        quint16 toolPort = 0;
        QObject::connect(&toolSide, &QUdpSocket::readyRead, [&] {
            while (toolSide.hasPendingDatagrams()) {
                const QNetworkDatagram d = toolSide.receiveDatagram();
                tool = d.senderAddress();
                toolPort = quint16(d.senderPort());
                simSide.writeDatagram(d.data(), QHostAddress::LocalHost, m_simPort);
            }
        });
        QObject::connect(&simSide, &QUdpSocket::readyRead, [&] {
            while (simSide.hasPendingDatagrams()) {
                const QByteArray data = simSide.receiveDatagram().data();
                toolSide.writeDatagram(data, tool, toolPort);
                stamp(data, Clock::now());
            }
        });
        m_toolSidePort = toolSide.localPort();
        exec();
    }

private:
    void stamp(const QByteArray &data, Clock::time_point now)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_counting)
            return;
        m_stream += data;
        qsizetype at = 0;
        while (at < m_stream.size() && at + 1 + quint8(m_stream[at]) <= m_stream.size()) {
            if (quint8(m_stream[at]) > 0)
                m_stamps.push_back(now);
            at += 1 + quint8(m_stream[at]);
        }
        m_stream.remove(0, at);
    }

    const quint16 m_simPort;
    std::atomic<quint16> m_toolSidePort{0};
    std::mutex m_mutex;
    bool m_counting = false;
    QByteArray m_stream;
    std::vector<Clock::time_point> m_stamps;
};

// The window's paint passes: one an update request (the live views never paint outside one).
class PassCounter : public QObject
{
public:
    explicit PassCounter(QWidget &window) { window.installEventFilter(this); }
    quint64 passes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++passes;
        return false;
    }
};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// The thread CPU time, in microseconds a datagram, that a bare event loop spends when it wakes for each of
// `rate` small datagrams a second from another thread and reads it: what waking for a telegram costs on
// this machine before the tool does anything with it.
double bareLoopMicros(int rate, std::chrono::seconds duration)
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    const quint16 port = socket.localPort();
    quint64 received = 0;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&socket, &received] {
        while (socket.hasPendingDatagrams()) {
            socket.receiveDatagram();
            ++received;
        }
    });
    std::atomic<bool> sending{true};
    std::unique_ptr<QThread> sender(QThread::create([port, rate, &sending] {
        QUdpSocket out;
        const QByteArray datagram = QByteArray::fromHex("0ABC11010B13E1008155");
        auto next = Clock::now();
        while (sending) {
            out.writeDatagram(datagram, QHostAddress::LocalHost, port);
            next += std::chrono::microseconds(1000000 / rate);
            std::this_thread::sleep_until(next);
        }
    }));
    const double before = threadCpuSeconds();
    sender->start();
    runFor(duration);
    const double cpu = threadCpuSeconds() - before;
    sending = false;
    sender->wait();
    return received ? cpu / double(received) * 1e6 : 0.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per rate."),
                                           QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption ratesOption(QStringLiteral("rates"), QStringLiteral("Telegrams per second."),
                                         QStringLiteral("R,R"), QStringLiteral("50,400"));
    const QCommandLineOption noViewsOption(QStringLiteral("no-views"),
                                           QStringLiteral("No table or log view."));
    const QCommandLineOption allOnOption(
        QStringLiteral("all-on"), QStringLiteral("Timestamps, highlight, status bar and reconnect on."));

    const QCommandLineOption recordOption(QStringLiteral("record"),
                                          QStringLiteral("Record every frame to the bus capture <file>."),
                                          QStringLiteral("file"));
    parser.addOptions({secondsOption, ratesOption, noViewsOption, recordOption, allOnOption});
    parser.process(app);
    const int seconds = std::max(1, parser.value(secondsOption).toInt());

    SimProcess sim(SimProcess::Links::UdpAndPty, {"--control"});
    if (!sim.start()) {
        std::fprintf(stderr, "pontebox-sim did not start: %s\n", sim.errors().constData());
        return 1;
    }
    Relay relay(sim.udpPort);
    relay.start();
    while (relay.toolSide() == 0)
        QThread::msleep(1);

    QuietFrontend frontend;
    Core::Options options;
    options.udpPorts = UdpPorts{0, relay.toolSide()};
    Core core(frontend, options);
    core.setGatewayAddress(QStringLiteral("127.0.0.1"));
    core.state().commPort = CommPort::Udp;
    // The reconnecting after a lost link is not measured here.
    core.setReconnect(false);
    const AppState &state = core.state();
    EventLog &log = core.log();
    DeviceTable &table = core.table();
    ReceiveLoop &loop = core.receiveLoop();

    // What the window shows while it works, in one window as there: the table beside the log, and with
    // --all-on the status bar below them.
    QWidget window;
    auto *layout = new QGridLayout(&window);
    // In the window's fonts: the grid's in the table, the fixed one in the log.
    const DeviceTableLayout::Fonts fonts;
    auto *grid = new QTableView;
    grid->setFont(fonts.cells);
    grid->setModel(&table);
    grid->setMinimumSize(620, 480);
    auto *logView = new LogView(log, fonts.cells);
    logView->setMinimumSize(320, 480);
    layout->addWidget(grid, 0, 0);
    layout->addWidget(logView, 0, 1);
    const bool views = !parser.isSet(noViewsOption);

    // The table announces its changes on the window's paint beat, as in the window.
    table.setChangeBeat(&windowBeat(window));

    // The live view, as the window runs it.
    const bool allOn = parser.isSet(allOnOption);
    if (allOn) {
        log.setTimestamps(true);
        auto *highlighter = new RowHighlighter(*grid, table, core.rowActivity());
        QObject::connect(&core.liveFeed(), &LiveFeed::rowsLit, highlighter, &RowHighlighter::rowLit);
        auto *statusBar = new QStatusBar;
        new BusStatusBar(*statusBar, core);
        layout->addWidget(statusBar, 1, 0, 1, 2);
    }
    const PassCounter paintPasses(window);
    if (views)
        window.show();
    std::printf("%s\n",
                allOn ? "everything on: timestamps, rows that light up, status bar" : "everything off");

    QElapsedTimer opening;
    opening.start();
    core.openChannel();
    const qint64 openMs = opening.elapsed();
    if (state.linkMode != LinkMode::Session) {
        std::fprintf(stderr, "the session did not open:\n%s\n", log.toBytes().constData());
        return 1;
    }
    std::printf("Open channel to START connection: %lld ms (the probe and six steps, each reply read waits "
                "its whole budget of 500 ms)\n",
                static_cast<long long>(openMs));

    // Recording runs first, so that the latency and the CPU time include it.
    if (parser.isSet(recordOption)) {
        if (const auto failure = core.startRecording(parser.value(recordOption))) {
            std::fprintf(stderr, "cannot record: %s\n", qPrintable(*failure));
            return 1;
        }
        std::printf("recording every frame to %s\n", qPrintable(parser.value(recordOption)));
    }

    std::vector<Clock::time_point> handledAt;
    QObject::connect(&loop, &ReceiveLoop::frameHandled, [&handledAt] { handledAt.push_back(Clock::now()); });

    // What any program on this machine spends to wake for a datagram, at each rate: the floor under the
    // figures per telegram below.
    const QStringList rates = parser.value(ratesOption).split(u',', Qt::SkipEmptyParts);
    for (const QString &rateText : rates) {
        const int rate = std::max(1, rateText.toInt());
        std::printf("a bare event loop woken for each of %d datagrams a second: %.0f us of CPU a datagram\n",
                    rate, bareLoopMicros(rate, std::chrono::seconds(std::min(seconds, 10))));
    }

    // The idle session: ticks and keep-alives only.
    const int idleSeconds = std::min(seconds, 10);
    double cpuBefore = threadCpuSeconds();
    quint64 ticksBefore = loop.ticks();
    runFor(std::chrono::seconds(idleSeconds));
    const double idleCpuPerSecond = (threadCpuSeconds() - cpuBefore) / idleSeconds;
    std::printf("idle session for %d s: %.0f ticks/s, tool thread CPU %.1f %% of one core\n", idleSeconds,
                double(loop.ticks() - ticksBefore) / idleSeconds, 100.0 * idleCpuPerSecond);

    bool allDecoded = true;
    for (const QString &rateText : rates) {
        const int rate = rateText.toInt();
        handledAt.clear();
        relay.setCounting(true);
        cpuBefore = threadCpuSeconds();
        ticksBefore = loop.ticks();
        const quint64 passesBefore = paintPasses.passes;
        QElapsedTimer wall;
        wall.start();
        sim.control("rate " + QByteArray::number(rate));
        runFor(std::chrono::seconds(seconds));
        sim.control("rate 0");
        const double tickRate = double(loop.ticks() - ticksBefore) / (double(wall.elapsed()) / 1000.0);
        // What is still under way, or queued behind the one frame a tick, is waited for.
        std::size_t settled = 0;
        for (int quiet = 0; quiet < 5;) {
            runFor(std::chrono::milliseconds(100));
            quiet = handledAt.size() == settled ? quiet + 1 : 0;
            settled = handledAt.size();
        }
        const double cpu = threadCpuSeconds() - cpuBefore;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        relay.setCounting(false);
        const std::vector<Clock::time_point> sentAt = relay.takeStamps();

        std::vector<double> latencies;
        const std::size_t matched = std::min(sentAt.size(), handledAt.size());
        for (std::size_t i = 0; i < matched; ++i)
            latencies.push_back(std::chrono::duration<double, std::milli>(handledAt[i] - sentAt[i]).count());
        const std::size_t sent = sentAt.size();
        const std::size_t decoded = handledAt.size();
        // A rate at which nothing came measured nothing: it fails the run and gives no figures.
        allDecoded = allDecoded && sent == decoded && sent > 0;
        const double added = std::max(0.0, cpu - idleCpuPerSecond * elapsed);
        const double cpuPerTelegram = decoded ? cpu / double(decoded) * 1e6 : 0.0;
        std::printf("%d telegrams/s for %d s: sent %zu, decoded %zu, lost %lld; %.0f ticks/s; latency from "
                    "datagram sent to row written: median %.2f ms, p99 %.2f ms, max %.2f ms; tool thread CPU "
                    "%.1f %% of one core, %.0f us per telegram above the idle session (%.0f us all told)\n",
                    rate, seconds, sent, decoded,
                    static_cast<long long>(sent) - static_cast<long long>(decoded), tickRate,
                    percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0),
                    100.0 * cpu / elapsed, decoded ? added / double(decoded) * 1e6 : 0.0, cpuPerTelegram);
        if (views)
            std::printf("%d telegrams/s: the window painted %.1f passes a second\n", rate,
                        double(paintPasses.passes - passesBefore) / elapsed);
        // The figures held against a limit: the latency and the losses with the views on, the CPU time
        // with everything the live view shows and the recording on.
        const double p99 = percentile(latencies, 0.99);
        const std::optional<double> latencyLimit = rate == 50    ? std::optional(10.0)
                                                   : rate == 400 ? std::optional(50.0)
                                                                 : std::nullopt;
        if (sent == 0) {
            std::fprintf(stderr, "no telegrams came at %d a second: nothing was measured\n", rate);
        } else if (latencyLimit && views && !allOn) {
            std::printf("target: backlog_p99_ms@%d %.2f %.0f\n", rate, p99, *latencyLimit);
            std::printf("target: backlog_lost@%d %lld 0\n", rate,
                        static_cast<long long>(sent) - static_cast<long long>(decoded));
        }
        if (sent > 0 && views && allOn && core.recording())
            std::printf("target: views_cpu_us@%d %.0f 200\n", rate, cpuPerTelegram);
        std::fflush(stdout);
    }

    const BusHealth &health = core.busHealth();
    if (allOn)
        std::printf("status bar at the end: %s, %s; link losses: %s\n",
                    qPrintable(BusStatusText::rate(health.telegramsPerSecond(), state.busMode)),
                    qPrintable(BusStatusText::faults(health.cutFrames(), health.wrongCheckBytes())),
                    log.toBytes().contains(" lost: ") ? "yes" : "none");
    core.closeChannel();
    if (core.recording()) {
        core.stopRecording();
        std::printf("recorded %lld frames, %lld bytes\n",
                    static_cast<long long>(core.recorder().framesRecorded()),
                    static_cast<long long>(QFileInfo(parser.value(recordOption)).size()));
    }
    relay.quit();
    relay.wait();
    return allDecoded ? 0 : 2;
}
