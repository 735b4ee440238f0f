/*
 * Turns each of two menu clicks into dialogs followed by calls on the core. Both clicks are
 * toggles: one that finds its recording or replay running ends it, and otherwise it asks for a
 * file and starts one. An empty path or a missing pace means the operator backed out, so nothing
 * starts and no message appears.
 */
#include "buscaptureactions.h"

#include "core.h"
#include "prompts.h"
#include "savefileprompt.h"

#include <QDateTime>
#include <QDir>

namespace {
const QString captureFilter = QStringLiteral("Bus captures (*.txt);;All files (*)");
} // namespace

BusCaptureActions::BusCaptureActions(Settings &settings, Prompts &prompts, Core &core)
    : m_settings(settings), m_prompts(prompts), m_core(core)
{}

void BusCaptureActions::recordClicked(QWidget *parent)
{
    if (m_core.recording()) {
        m_core.stopRecording();
        return;
    }
    // The suggested name holds the date, hour and minute, so two recordings begun within the same
    // minute are offered the same name.
    const QString path = askSaveFile(
        parent, m_settings, m_prompts, Folder::Capture,
        {QStringLiteral("Record bus"),
         {},
         QStringLiteral("txt"),
         captureFilter,
         QDateTime::currentDateTime().toString(QStringLiteral("'bus-capture-'yyyyMMdd-HHmm'.txt'"))});
    if (path.isEmpty())
        return;
    if (const auto failure = m_core.startRecording(path))
        m_prompts.message(parent, QStringLiteral("The bus cannot be recorded to %1: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
}

void BusCaptureActions::replayClicked(QWidget *parent)
{
    if (m_core.activity().is(Activity::Replay)) {
        m_core.cancelReplay();
        return;
    }
    // Asked before the file dialog opens, so the operator does not choose a capture only to be
    // refused.
    if (!m_core.mayReplay()) {
        m_prompts.message(parent, Core::ReplayRefused);
        return;
    }
    const QString path =
        askOpenFile(parent, m_settings, m_prompts, Folder::Capture,
                    {QStringLiteral("Replay bus"), {}, QStringLiteral("txt"), captureFilter, {}});
    if (path.isEmpty())
        return;
    // A file that cannot be replayed is turned down before the pace is asked for.
    if (const auto failure = CaptureReplay::checkFile(path)) {
        m_prompts.message(parent, QStringLiteral("The capture %1 cannot be replayed: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
        return;
    }
    const std::optional<ReplayPace> pace = m_prompts.replayPace(parent, path);
    if (!pace)
        return;
    // The dialogs let timers run: something may have taken the link meanwhile.
    if (!m_core.mayReplay()) {
        m_prompts.message(parent, Core::ReplayRefused);
        return;
    }
    // Starting can still fail after the check above, because the file may have changed while the
    // pace dialog was open.
    if (const auto failure = m_core.startReplay(path, *pace))
        m_prompts.message(parent, QStringLiteral("The capture %1 cannot be replayed: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
}
