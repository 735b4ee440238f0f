#include "peersession.h"

#include "simlog.h"
#include "simoptions.h"
#include "simulatedbus.h"
#include "telegrams.h"

#include <QSaveFile>

namespace {
constexpr int OpeningSteps = 6;
constexpr const char *StepNames[OpeningSteps] = {"0x16", "MX", "F0", "b", "Y0", "l"};
constexpr QByteArrayView Probe = "@q";
constexpr QByteArrayView KeepAlive = "@Keep_alive";
const QByteArray Ack = "k";
const QByteArray Refusal = "e";
constexpr int LoggedBytes = 16;
constexpr quint32 MaxGarbage = 4;

QString hex(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes.left(LoggedBytes).toHex(' ').toUpper());
    if (bytes.size() > LoggedBytes)
        text += QStringLiteral(" ...");
    return text;
}
} // namespace

PeerSession::PeerSession(QString name, const SimOptions &options, SimulatedBus &bus, const SimLog &log,
                         OutputScheduler::Sink sink, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_options(options), m_bus(bus), m_log(log),
      m_output(std::move(sink)), m_garbage(options.seed ^ 0x5A5A5A5Au)
{
    connect(&m_bus, &SimulatedBus::telegramOnBus, this, &PeerSession::onBusTelegram);
}

PeerSession::~PeerSession() = default;

bool PeerSession::refused(const QByteArray &commandName) const
{
    return m_options.faults.refusedCommands.contains(commandName);
}

void PeerSession::reply(const QByteArray &bytes)
{
    if (m_options.faults.silent)
        return;
    m_output.send(bytes, m_options.faults.delay);
}

void PeerSession::closeSession(const QString &why)
{
    if (m_sessionOpen)
        m_log.info(QStringLiteral("%1: session closed (%2)").arg(m_name, why));
    m_sessionOpen = false;
}

void PeerSession::receive(const QByteArray &bytes)
{
    const bool afterPause = !m_sinceLastChunk.isValid() || m_sinceLastChunk.elapsed() >= ResetPause.count();
    m_sinceLastChunk.start();

    if (m_mode == Mode::Monitor && bytes == KeepAlive)
        return;
    if (afterPause && bytes.startsWith(Probe)) {
        if (m_mode == Mode::Firmware) {
            m_log.info(QStringLiteral("%1: firmware update abandoned (\"@q\" after a pause)").arg(m_name));
            m_firmware.reset();
            m_mode = Mode::Command;
        } else if (m_mode == Mode::Monitor && bytes == Probe) {
            m_log.info(QStringLiteral("%1: monitor left (\"@q\" after a pause)").arg(m_name));
            m_console.reset();
            m_mode = Mode::Command;
        }
        if (m_mode == Mode::Command && m_parser.pendingSize() > 0) {
            m_log.info(QStringLiteral("%1: dropped an unfinished command: %2")
                           .arg(m_name, hex(m_parser.takePending())));
        }
    }
    dispatch(bytes);
}

void PeerSession::dispatch(QByteArray bytes)
{
    while (!bytes.isEmpty()) {
        switch (m_mode) {
        case Mode::Command:
            m_parser.append(bytes);
            bytes.clear();
            while (auto command = m_parser.next()) {
                handleCommand(*command);
                if (m_mode != Mode::Command) {
                    bytes = m_parser.takePending();
                    break;
                }
            }
            break;
        case Mode::Monitor: {
            QByteArray rest;
            reply(m_console->input(bytes, &rest));
            bytes = rest;
            if (m_console->exited()) {
                m_log.info(QStringLiteral("%1: monitor left (exit)").arg(m_name));
                m_console.reset();
                m_mode = Mode::Command;
            }
            break;
        }
        case Mode::Firmware:
            handleFirmware(m_firmware->feed(bytes));
            bytes.clear();
            if (m_firmware->finished()) {
                bytes = m_firmware->takeRest();
                finishFirmware();
            }
            break;
        }
    }
}

void PeerSession::replyToProbe()
{
    const QByteArray answer = m_options.qReply ? *m_options.qReply : "qk" + m_options.version;
    if (m_options.faults.splitQReply.count() >= 0 && answer.size() >= 2) {
        const qsizetype half = answer.size() / 2;
        if (m_options.faults.silent)
            return;
        m_output.send(answer.left(half), m_options.faults.delay);
        m_output.send(answer.mid(half), m_options.faults.delay + m_options.faults.splitQReply);
        return;
    }
    reply(answer);
}

void PeerSession::handleCommand(const GatewayCommand &command)
{
    using Kind = GatewayCommand::Kind;
    switch (command.kind) {
    case Kind::Probe:
        closeSession(QStringLiteral("\"@q\""));
        m_probed = true;
        m_nextStep = 0;
        m_log.info(QStringLiteral("%1: @q").arg(m_name));
        replyToProbe();
        return;
    case Kind::OpeningStep: {
        const QByteArray name = StepNames[command.step];
        if (refused(name)) {
            m_log.info(QStringLiteral("%1: @%2 refused on request").arg(m_name, QLatin1String(name)));
            m_nextStep = -1;
            reply(Refusal);
            return;
        }
        reply(Ack);
        if (m_sessionOpen)
            return;
        if (m_probed && command.step == m_nextStep) {
            if (++m_nextStep == OpeningSteps) {
                m_sessionOpen = true;
                m_log.info(QStringLiteral("%1: session open").arg(m_name));
            }
        } else {
            m_log.info(QStringLiteral("%1: @%2 out of the opening order; \"@q\" starts it again")
                           .arg(m_name, QLatin1String(name)));
            m_nextStep = -1;
        }
        return;
    }
    case Kind::Monitor:
        if (refused("MA")) {
            m_log.info(QStringLiteral("%1: @MA refused on request").arg(m_name));
            reply(Refusal);
            return;
        }
        closeSession(QStringLiteral("monitor"));
        m_log.info(QStringLiteral("%1: monitor mode").arg(m_name));
        m_mode = Mode::Monitor;
        m_console = std::make_unique<MonitorConsole>(m_bus.model(), m_options.version);
        reply(m_console->banner());
        return;
    case Kind::Write: {
        const QString shown = hex(command.telegram);
        if (refused("W")) {
            m_log.info(QStringLiteral("%1: @W %2 refused on request").arg(m_name, shown));
            reply(Refusal);
            return;
        }
        const BusModel::WriteResult check = m_bus.check(command.telegram);
        if (!check.accepted) {
            m_log.info(QStringLiteral("%1: @W %2 refused: %3").arg(m_name, shown, check.reason));
            reply(Refusal);
            return;
        }
        m_log.info(QStringLiteral("%1: @W %2").arg(m_name, shown));
        reply(Ack);
        m_bus.write(command.telegram);
        return;
    }
    case Kind::BadWrite:
        m_log.info(QStringLiteral("%1: @W with length %2 refused (at most %3)")
                       .arg(m_name)
                       .arg(quint8(command.bytes.back()))
                       .arg(CommandParser::MaxTelegram));
        reply(Refusal);
        return;
    case Kind::KeepAlive:
        return;
    case Kind::FirmwareStart:
        closeSession(QStringLiteral("firmware update"));
        m_log.info(QStringLiteral("%1: firmware update mode").arg(m_name));
        m_mode = Mode::Firmware;
        m_firmware = std::make_unique<FirmwareReceiver>(m_options.faults.refusedBlocks);
        reply(FirmwareReceiver::acceptFrame());
        return;
    case Kind::Other:
        reply(Ack);
        return;
    case Kind::Garbage:
        m_log.info(QStringLiteral("%1: ignored %2 byte(s): %3")
                       .arg(m_name)
                       .arg(command.bytes.size())
                       .arg(hex(command.bytes)));
        return;
    }
}

void PeerSession::handleFirmware(const QList<FirmwareReceiver::Outcome> &outcomes)
{
    using Kind = FirmwareReceiver::Outcome::Kind;
    for (const FirmwareReceiver::Outcome &o : outcomes) {
        if (o.kind == Kind::Accepted) {
            reply(FirmwareReceiver::acceptFrame());
        } else if (o.kind == Kind::Refused) {
            m_log.info(
                QStringLiteral("%1: firmware block at %2 refused: %3")
                    .arg(m_name, o.offset < 0 ? QStringLiteral("?") : QString::number(o.offset), o.reason));
            reply(FirmwareReceiver::refuseFrame());
        }
    }
}

void PeerSession::finishFirmware()
{
    m_log.info(QStringLiteral("%1: firmware update ended: %2 block(s) accepted, %3 refused")
                   .arg(m_name)
                   .arg(m_firmware->blocksAccepted())
                   .arg(m_firmware->blocksRefused()));
    const QString &out = m_options.firmwareOut;
    if (out.isEmpty()) {
        m_log.info(QStringLiteral("%1: image not written (no --firmware-out)").arg(m_name));
    } else {
        QSaveFile file(out);
        if (file.open(QIODevice::WriteOnly) &&
            file.write(m_firmware->image()) == m_firmware->image().size() && file.commit())
            m_log.info(QStringLiteral("%1: image written to %2").arg(m_name, out));
        else
            m_log.error(QStringLiteral("%1: cannot write %2: %3").arg(m_name, out, file.errorString()));
    }
    m_firmware.reset();
    m_mode = Mode::Command;
}

void PeerSession::onBusTelegram(const QByteArray &telegram)
{
    if (!m_sessionOpen || m_options.faults.silent)
        return;
    QByteArray frame = Telegrams::linkFrame(telegram);
    ++m_framesSent;
    const Faults &f = m_options.faults;
    if (f.cutEvery > 0 && m_framesSent % quint64(f.cutEvery) == 0)
        frame.truncate(1 + telegram.size() / 2);
    m_output.send(frame);
    if (f.garbageEvery > 0 && m_framesSent % quint64(f.garbageEvery) == 0) {
        QByteArray garbage;
        const quint32 count = 1 + m_garbage.bounded(MaxGarbage);
        for (quint32 i = 0; i < count; ++i)
            garbage.append(char(m_garbage.bounded(256u)));
        m_output.send(garbage);
    }
}
