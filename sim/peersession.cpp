/*
 * Plays the gateway towards one peer. receive() takes each chunk and decides whether it brings the
 * peer back to command mode; dispatch() then feeds the bytes to the command reader, the monitor
 * console or the firmware receiver, depending on the mode. A command can change the mode in the
 * middle of a chunk, so the handlers give back what they have not used and dispatch() goes round
 * again. Replies and bus telegrams leave through one scheduler, which keeps their order. Telegrams
 * are passed on only while the session is open, which takes a probe and then the opening steps in
 * order.
 */
#include "peersession.h"

#include "simlog.h"
#include "simoptions.h"
#include "simulatedbus.h"
#include "transcript.h"

#include <QSaveFile>

namespace {
constexpr int OpeningSteps = 6;
// The index is the step number that handleOpeningStep() compares with m_nextStep, so the order
// here is the order a peer has to follow. The names also serve as keys for the refusals and
// altered replies in the options.
constexpr const char *StepNames[OpeningSteps] = {"0x16", "MX", "F0", "b", "Y0", "l"};
constexpr QByteArrayView Probe = "@q";
constexpr QByteArrayView KeepAlive = "@Keep_alive";
const QByteArray Ack = "k";
const QByteArray Refusal = "e";
constexpr int LoggedBytes = 16;

// Keeps log lines short: of 20 bytes the first 16 are shown, followed by " ...".
QString hex(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes.left(LoggedBytes).toHex(' ').toUpper());
    if (bytes.size() > LoggedBytes)
        text += QStringLiteral(" ...");
    return text;
}

CommandReader::Policy readerPolicy(PeerSession::Link link, const SimOptions &options)
{
    return {!options.lenient, link == PeerSession::Link::Udp, options.resyncPause};
}
} // namespace

// The frame shaper and the update replies get different seeds made from the one seed option, so a
// run can be repeated by giving the same seed.
PeerSession::PeerSession(QString name, Link link, const SimOptions &options, SimulatedBus &bus,
                         const SimLog &log, Transcript &transcript, OutputScheduler::Sink sink,
                         QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_link(link), m_options(options), m_bus(bus), m_log(log),
      m_transcript(transcript), m_output(std::move(sink)), m_reader(readerPolicy(link, options)),
      m_shaper(options.faults.frames, options.seed ^ 0x5A5A5A5Au), m_replyRandom(options.seed ^ 0xF1A5u)
{
    m_clock.start();
    connect(&m_bus, &SimulatedBus::telegramOnBus, this, &PeerSession::onBusTelegram);
}

PeerSession::~PeerSession() = default;

bool PeerSession::refused(const QByteArray &commandName) const
{
    return m_options.faults.refusedCommands.contains(commandName);
}

void PeerSession::reply(const QByteArray &bytes, std::chrono::milliseconds extraDelay)
{
    // Silence is applied here and not in the handlers, so modes, session state and bus writes go
    // on as if the peer had been answered.
    if (m_options.faults.silent)
        return;
    m_output.send(bytes, m_options.faults.delay + extraDelay);
}

void PeerSession::protocolError(const QString &what)
{
    m_log.protocolError(m_transcript, m_name, what);
}

void PeerSession::note(const QString &what)
{
    m_log.info(QStringLiteral("%1: %2").arg(m_name, what));
    m_transcript.note(m_name, what);
}

// May be called in any state; it logs only if a session was open. It leaves m_nextStep alone:
// after a complete opening that stands at 6, which matches no step, so opening again needs a new
// "@q".
void PeerSession::closeSession(const QString &why)
{
    if (m_sessionOpen)
        m_log.info(QStringLiteral("%1: session closed (%2)").arg(m_name, why));
    m_sessionOpen = false;
}

void PeerSession::receive(const QByteArray &bytes)
{
    // The first chunk of all counts as coming after a pause. The clock restarts with each chunk,
    // keep-alives included, so the pause is the silence just before this one.
    const bool afterPause = !m_sinceLastChunk.isValid() || m_sinceLastChunk.elapsed() >= ResetPause.count();
    m_sinceLastChunk.start();

    if (!m_options.sticky) {
        // Over UDP the peer's keep-alive can arrive while the monitor is on; without this it would
        // be typed into the console as text.
        if (m_mode == Mode::Monitor && m_link == Link::Udp && bytes == KeepAlive)
            return;
        // The pause tells a returning tool from data: a chunk of a firmware image may happen to
        // start with "@q" and must not end the update. The monitor also wants the chunk to be
        // exactly "@q", so longer typed text stays with the console.
        if (afterPause && bytes.startsWith(Probe)) {
            if (m_mode == Mode::Firmware) {
                m_log.info(
                    QStringLiteral("%1: firmware update abandoned (\"@q\" after a pause)").arg(m_name));
                m_firmware.reset();
                m_mode = Mode::Command;
            } else if (m_mode == Mode::Monitor && bytes == Probe) {
                m_log.info(QStringLiteral("%1: monitor left (\"@q\" after a pause)").arg(m_name));
                m_console.reset();
                m_mode = Mode::Command;
            }
            // An incomplete command waits for its rest however long it takes; the tool coming back drops it.
            if (m_mode == Mode::Command && m_reader.hasIncomplete())
                note(QStringLiteral("dropped an unfinished command: %1").arg(hex(m_reader.takePending())));
        }
    }
    // The "@q" that ended a mode is still in the bytes and is now answered as an ordinary probe.
    dispatch(bytes);
}

void PeerSession::dispatch(QByteArray bytes)
{
    // Each handler must clear or shorten the bytes, or this loop would not end. The mode is looked
    // up again on every round, since the handler may have changed it.
    while (!bytes.isEmpty()) {
        switch (m_mode) {
        case Mode::Command:
            readCommands(bytes);
            break;
        case Mode::Monitor: {
            QByteArray rest;
            reply(m_console->input(bytes, &rest));
            // The rest is empty unless the console has just been left; then it is read as commands
            // in the next round.
            bytes = rest;
            if (m_console->exited()) {
                m_log.info(QStringLiteral("%1: monitor left (exit)").arg(m_name));
                m_console.reset();
                m_mode = Mode::Command;
            }
            break;
        }
        case Mode::Firmware:
            feedFirmware(bytes);
            break;
        }
    }
}

// Takes what the reader makes of `bytes`; leaves in `bytes` what belongs to a mode that a command started.
void PeerSession::readCommands(QByteArray &bytes)
{
    m_reader.append(bytes, m_clock.elapsed());
    // The reader has the bytes now. The caller's copy is emptied so that it can carry back only
    // what a new mode has to read.
    bytes.clear();
    while (auto event = m_reader.next()) {
        switch (event->kind) {
        case ReadEvent::Kind::ProtocolError:
            protocolError(event->text);
            break;
        case ReadEvent::Kind::Note:
            note(event->text);
            break;
        case ReadEvent::Kind::Command:
            handleCommand(event->command);
            break;
        }
        // Stops before the reader takes the following bytes for commands. If text for the console
        // comes in the same chunk as the monitor command, it is taken back from the reader and
        // given to the console.
        if (m_mode != Mode::Command) {
            bytes = m_reader.takePending();
            break;
        }
    }
}

void PeerSession::replyToProbe()
{
    const QByteArray answer = m_options.qReply ? *m_options.qReply : "qk" + m_options.version;
    // A negative time means no split. Otherwise an answer of five bytes leaves as two and then
    // three, the second part later by the split time on top of the general delay.
    if (m_options.faults.splitQReply.count() >= 0 && answer.size() >= 2) {
        const qsizetype half = answer.size() / 2;
        reply(answer.left(half));
        reply(answer.mid(half), m_options.faults.splitQReply);
        return;
    }
    reply(answer);
}

void PeerSession::handleOpeningStep(int step)
{
    const QByteArray name = StepNames[step];
    if (refused(name)) {
        m_log.info(QStringLiteral("%1: @%2 refused on request").arg(m_name, QLatin1String(name)));
        // -1 matches no step, so after a refusal the peer has to begin again with "@q". A session
        // that is already open stays open.
        m_nextStep = -1;
        reply(Refusal);
        return;
    }
    // An odd reply on request still means the gateway did the step.
    reply(m_options.faults.replies.value(name, Ack));
    // Steps repeated in an open session are acknowledged and change nothing.
    if (m_sessionOpen)
        return;
    // A probe sets m_nextStep to 0, and steps 0 to 5 in order bring it to 6, which opens the
    // session. If step 3 follows step 1, it is still acknowledged, but the count drops to -1 and
    // the steps after it no longer help.
    if (m_probed && step == m_nextStep) {
        if (++m_nextStep == OpeningSteps) {
            m_sessionOpen = true;
            m_log.info(QStringLiteral("%1: session open").arg(m_name));
        }
    } else {
        m_log.info(QStringLiteral("%1: @%2 out of the opening order; \"@q\" starts it again")
                       .arg(m_name, QLatin1String(name)));
        m_nextStep = -1;
    }
}

void PeerSession::handleWrite(const GatewayCommand &command)
{
    const QString shown = hex(command.telegram);
    if (refused("W")) {
        m_log.info(QStringLiteral("%1: @W %2 refused on request").arg(m_name, shown));
        reply(Refusal);
        return;
    }
    const BusModel::WriteResult check = m_bus.check(command.telegram);
    // A wrong length byte is logged as a protocol error, other refusals as a note. In both cases
    // the peer gets the refusal and the telegram does not reach the bus.
    if (check.lengthDisagrees) {
        protocolError(QStringLiteral("@W with a length byte of %1 that disagrees with its telegram %2")
                          .arg(command.telegram.size())
                          .arg(shown));
        reply(Refusal);
        return;
    }
    if (!check.accepted) {
        note(QStringLiteral("@W %1 refused: %2").arg(shown, check.reason));
        reply(Refusal);
        return;
    }
    m_log.info(QStringLiteral("%1: @W %2").arg(m_name, shown));
    // The reply is queued before the write. If the bus reports the telegram back at once,
    // onBusTelegram() uses the same scheduler and its bytes come after the acknowledgement.
    reply(m_options.faults.replies.value("W", Ack));
    m_bus.write(command.telegram);
}

void PeerSession::handleCommand(const GatewayCommand &command)
{
    using Kind = GatewayCommand::Kind;
    switch (command.kind) {
    case Kind::Probe:
        // With the sticky option an open session survives the probe, and the steps that follow are
        // merely acknowledged.
        if (!m_options.sticky)
            closeSession(QStringLiteral("\"@q\""));
        m_probed = true;
        m_nextStep = 0;
        m_log.info(QStringLiteral("%1: @q").arg(m_name));
        replyToProbe();
        return;
    case Kind::OpeningStep:
        handleOpeningStep(command.step);
        return;
    case Kind::Monitor:
        if (refused("MA")) {
            m_log.info(QStringLiteral("%1: @MA refused on request").arg(m_name));
            reply(Refusal);
            return;
        }
        if (!m_options.sticky)
            closeSession(QStringLiteral("monitor"));
        m_log.info(QStringLiteral("%1: monitor mode").arg(m_name));
        // The change of mode is what makes readCommands() stop and hand over the remaining bytes.
        m_mode = Mode::Monitor;
        m_console = std::make_unique<MonitorConsole>(m_bus.model(), m_options.version);
        reply(m_options.faults.replies.value("MA", m_console->banner()));
        return;
    case Kind::Write:
        handleWrite(command);
        return;
    case Kind::BadWrite:
        // Only a lenient reader hands this out; the protocol error is reported already.
        reply(Refusal);
        return;
    case Kind::KeepAlive:
        return;
    case Kind::FirmwareStart:
        if (!m_options.sticky)
            closeSession(QStringLiteral("firmware update"));
        m_log.info(QStringLiteral("%1: firmware update mode").arg(m_name));
        m_mode = Mode::Firmware;
        m_firmware = std::make_unique<FirmwareReceiver>(
            FirmwareReceiver::Requests{m_options.faults.refusedBlocks, m_options.faults.silentBlocks});
        // Update mode is entered even if the request gets no answer, so the bytes that follow are
        // still read as firmware.
        if (m_options.faults.silentUpdateStart)
            note(QStringLiteral("update request left unanswered on request"));
        else
            reply(FirmwareReceiver::acceptFrame());
        return;
    case Kind::Other:
        // Lenient only: acknowledged, as the opening commands with another digit used to be.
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

// Takes the bytes of update mode; leaves in `bytes` what is to be read next (after the end frame, or after
// a verdict that wrote nothing).
void PeerSession::feedFirmware(QByteArray &bytes)
{
    // While a block is being written, nothing is buffered: what arrives is reported and dropped,
    // so the peer has to wait for the verdict.
    if (flashBusy()) {
        lostWhileWriting(std::exchange(bytes, {}));
        return;
    }
    const bool flash = m_options.faults.flashTime.count() > 0;
    const QList<FirmwareReceiver::Outcome> outcomes = m_firmware->feed(bytes, flash);
    bytes.clear();
    handleFirmware(outcomes);
    if (m_firmware->finished()) {
        // Must be taken before finishFirmware() deletes the receiver. dispatch() then reads these
        // bytes as commands.
        bytes = m_firmware->takeRest();
        finishFirmware();
    } else if (flashBusy()) {
        // Bytes behind a block in the same chunk are lost like those that arrive later, because
        // writing that block has just begun.
        if (const QByteArray rest = m_firmware->takeRest(); !rest.isEmpty())
            lostWhileWriting(rest);
    } else if (flash && !outcomes.isEmpty() && FirmwareReceiver::isVerdict(outcomes.last().kind)) {
        bytes = m_firmware->takeRest();
    }
}

void PeerSession::lostWhileWriting(const QByteArray &bytes)
{
    protocolError(QStringLiteral("%1 byte(s) lost, sent while a firmware block was being written: %2")
                      .arg(bytes.size())
                      .arg(hex(bytes)));
}

void PeerSession::handleFirmware(const QList<FirmwareReceiver::Outcome> &outcomes)
{
    using Kind = FirmwareReceiver::Outcome::Kind;
    const auto where = [](int offset) { return offset < 0 ? QStringLiteral("?") : QString::number(offset); };
    for (const FirmwareReceiver::Outcome &o : outcomes) {
        switch (o.kind) {
        case Kind::Accepted:
            // The busy time and the delay of the verdict are the same: with a flash time of 200
            // ms, a block taken at 1000 keeps the receiver busy until 1200, and its reply is not
            // due before then. A general reply delay comes on top. Refused blocks below take the
            // same time.
            m_flashUntil = m_clock.elapsed() + m_options.faults.flashTime.count();
            reply(FirmwareReceiver::replyFrame(true, m_replyRandom), m_options.faults.flashTime);
            break;
        case Kind::Refused:
            if (o.onRequest)
                note(QStringLiteral("firmware block at %1 refused on request").arg(where(o.offset)));
            else
                protocolError(
                    QStringLiteral("firmware block at %1 refused: %2").arg(where(o.offset), o.reason));
            m_flashUntil = m_clock.elapsed() + m_options.faults.flashTime.count();
            reply(FirmwareReceiver::replyFrame(false, m_replyRandom), m_options.faults.flashTime);
            break;
        case Kind::Unanswered:
            // No reply is queued and no busy time starts, so the peer can send the block again
            // straight away.
            note(QStringLiteral("firmware block at %1 left unanswered on request").arg(where(o.offset)));
            break;
        case Kind::Stray:
            protocolError(QStringLiteral("firmware update: %1").arg(o.reason));
            break;
        case Kind::Finished:
            break;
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
        // QSaveFile writes to a temporary file and replaces the target only on commit(). The chain
        // stops at the first failure, so after a short write an older image stays as it was.
        QSaveFile file(out);
        if (file.open(QIODevice::WriteOnly) &&
            file.write(m_firmware->image()) == m_firmware->image().size() && file.commit())
            m_log.info(QStringLiteral("%1: image written to %2").arg(m_name, out));
        else
            m_log.error(QStringLiteral("%1: cannot write %2: %3").arg(m_name, out, file.errorString()));
    }
    // Only now, because the counts and the image above are read from the receiver.
    m_firmware.reset();
    m_mode = Mode::Command;
}

void PeerSession::onBusTelegram(const QByteArray &telegram)
{
    if (!m_sessionOpen || m_options.faults.silent)
        return;
    // The shaper may cut a telegram into pieces or ask for one to be held, to leave joined to the
    // next output. The general reply delay is not added here, but a telegram queued behind a
    // delayed reply still waits for it.
    for (const FrameShaper::Piece &piece : m_shaper.shape(telegram)) {
        if (piece.hold)
            m_output.hold(piece.bytes, GlueHold, piece.after);
        else
            m_output.send(piece.bytes, piece.after);
    }
}
