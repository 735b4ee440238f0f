/*
 * Feeds the update's started and progress signals into show, which redraws a status bar on a
 * terminal and otherwise notes one line per tenth.
 */
#include "flashprogress.h"

#include "clioutput.h"
#include "firmwareupdate.h"

namespace {

// Rounds down, so 991 of 992 gives 99 and 100 means that no block is left. The product is taken in
// 64 bits to keep it from overflowing.
int percent(int sent, int toSend)
{
    return toSend > 0 ? int(qint64(sent) * 100 / toSend) : 100;
}

} // namespace

FlashProgress::FlashProgress(FirmwareUpdate &update, CliOutput &output, QObject *parent)
    : QObject(parent), m_output(output)
{
    connect(&update, &FirmwareUpdate::started, this, [this](int toSend) { show(0, toSend); });
    connect(&update, &FirmwareUpdate::progress, this, &FlashProgress::show);
    // The bar goes with the transfer's end: the version asked afterwards is no block.
    connect(&update.transfer(), &FirmwareTransfer::finished, this, [this] { m_output.setStatus({}); });
}

// Removes a bar left standing when the update ended without a finished transfer.
FlashProgress::~FlashProgress()
{
    m_output.setStatus({});
}

QString FlashProgress::bar(int sent, int toSend, int width)
{
    // 446 of 992 at width 30 gives 13 signs, then the arrow and 16 spaces.
    const int filled = toSend > 0 ? int(qint64(qBound(0, sent, toSend)) * width / toSend) : width;
    QString drawn = QString(filled, QLatin1Char('='));
    if (filled < width)
        drawn += QLatin1Char('>') + QString(width - filled - 1, QLatin1Char(' '));
    return QStringLiteral("[%1] %2%  %3 of %4 blocks")
        .arg(drawn)
        .arg(percent(sent, toSend), 3)
        .arg(sent)
        .arg(toSend);
}

QString FlashProgress::line(int sent, int toSend)
{
    return QStringLiteral("firmware update: %1% (%2 of %3 blocks sent)")
        .arg(percent(sent, toSend))
        .arg(sent)
        .arg(toSend);
}

void FlashProgress::show(int sent, int toSend)
{
    if (toSend <= 0)
        return;
    if (m_output.errorIsTerminal()) {
        m_output.setStatus(bar(sent, toSend));
        return;
    }
    // Of 992 blocks, 99 give 0 and print nothing, while 100 give 1.
    const int tenths = int(qint64(sent) * 10 / toSend);
    if (tenths <= m_tenthsShown)
        return;
    m_tenthsShown = tenths;
    m_output.note(line(sent, toSend));
}
