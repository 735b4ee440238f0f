/*
 * Collects received bytes in m_buffer and cuts one command at a time from its front. next()
 * decides the kind from the first bytes and passes a length to take(), which removes exactly that
 * many. When a command is incomplete, next() returns nothing and leaves the buffer as it is, so
 * the same bytes are looked at again after the next append().
 */
#include "commandparser.h"

namespace {
constexpr char Lead = '@';
constexpr char OpenSessionByte = 22;
constexpr char FirmwareByte = 17;
constexpr QByteArrayView KeepAliveWord = "Keep_alive";
} // namespace

GatewayCommand CommandParser::take(GatewayCommand::Kind kind, qsizetype length, int step)
{
    GatewayCommand command;
    command.kind = kind;
    command.step = step;
    command.bytes = m_buffer.left(length);
    m_buffer.remove(0, length);
    return command;
}

QByteArray CommandParser::takePending()
{
    QByteArray rest;
    rest.swap(m_buffer);
    return rest;
}

std::optional<GatewayCommand> CommandParser::next()
{
    using Kind = GatewayCommand::Kind;
    if (m_buffer.isEmpty())
        return std::nullopt;

    if (m_buffer[0] != Lead) {
        // Everything up to the next "@" goes out as one piece: "xy@q" gives "xy" now and "@q" on
        // the following call.
        qsizetype end = m_buffer.indexOf(Lead);
        if (end < 0)
            end = m_buffer.size();
        return take(Kind::Garbage, end);
    }
    if (m_buffer.size() < 2)
        return std::nullopt;

    // A lone "@" followed by something that starts no command is dropped on its own, so that a following
    // "@" gets its chance to start a command.
    const auto garbageLead = [this] { return take(Kind::Garbage, 1); };
    const char c = m_buffer[1];
    switch (c) {
    case 'q':
        return take(Kind::Probe, 2);
    case OpenSessionByte:
        return take(Kind::OpeningStep, 2, 0);
    case 'b':
        return take(Kind::OpeningStep, 2, 3);
    case 'l':
        return take(Kind::OpeningStep, 2, 5);
    case FirmwareByte:
        return take(Kind::FirmwareStart, 2);
    case 'M':
        if (m_buffer.size() < 3)
            return std::nullopt;
        if (m_buffer[2] == 'X')
            return take(Kind::OpeningStep, 3, 1);
        if (m_buffer[2] == 'A')
            return take(Kind::Monitor, 3);
        return garbageLead();
    case 'F':
    case 'Y':
        if (m_buffer.size() < 3)
            return std::nullopt;
        if (m_buffer[2] == '0')
            return take(Kind::OpeningStep, 3, c == 'F' ? 2 : 4);
        return take(Kind::Other, 3);
    case 'W': {
        if (m_buffer.size() < 3)
            return std::nullopt;
        // The cast keeps a length byte above 127 from turning negative where char is signed and so
        // passing the limit. A length of 5 needs 8 bytes in all; 0 gives a write with an empty
        // telegram.
        const int n = quint8(m_buffer[2]);
        if (n > MaxTelegram)
            return take(Kind::BadWrite, 3);
        if (m_buffer.size() < 3 + n)
            return std::nullopt;
        GatewayCommand command = take(Kind::Write, 3 + n);
        command.telegram = command.bytes.mid(3);
        return command;
    }
    case 'K': {
        // Compares only as much as has arrived: "@Kee" waits for more, while "@Kx" fails at once
        // and loses just its "@".
        const qsizetype have = std::min<qsizetype>(m_buffer.size() - 1, KeepAliveWord.size());
        if (QByteArrayView(m_buffer).sliced(1, have) != KeepAliveWord.first(have))
            return garbageLead();
        if (have < KeepAliveWord.size())
            return std::nullopt;
        return take(Kind::KeepAlive, 1 + KeepAliveWord.size());
    }
    default:
        return garbageLead();
    }
}
