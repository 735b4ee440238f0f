/*
 * Runs a firmware update from the operator's side: choosing the file, showing progress, locking
 * other controls and reporting failure. firmwareClicked() locks the controls and hands the path to
 * the update, whose signals then drive the progress display. The finished signal hides the
 * progress and unlocks the controls. lockWhileRunning() has to name those controls before the
 * first update for the lock to have any effect.
 */
#include "firmwareactions.h"

#include "chosenfolder.h"
#include "firmwareprogress.h"
#include "firmwareupdate.h"
#include "prompts.h"
#include "settings.h"

#include <QAction>
#include <QTimer>
#include <QWidget>

namespace {
const QString firmDirKey = QStringLiteral("FirmDir");
}

FirmwareActions::FirmwareActions(QWidget *window, Settings &settings, Prompts &prompts,
                                 FirmwareUpdate &update, FirmwareProgress &progress)
    : QObject(window), m_window(window), m_settings(settings), m_prompts(prompts), m_update(update),
      m_progress(progress)
{
    m_progress.hide();
    connect(&m_update, &FirmwareUpdate::started, this, [this](int blocksToSend) {
        m_progress.setProgress(0, blocksToSend);
        m_progress.show();
    });
    connect(&m_update, &FirmwareUpdate::progress, &m_progress, &FirmwareProgress::setProgress);
    connect(&m_progress, &FirmwareProgress::cancelClicked, &m_update, &FirmwareUpdate::cancel);
    connect(&m_update, &FirmwareUpdate::finished, this, [this](FirmwareTransfer::Outcome outcome) {
        m_progress.hide();
        setRunning(false);
        // Only giving up opens a box; other outcomes just restore the window.
        if (outcome != FirmwareTransfer::Outcome::GaveUp)
            return;
        // The update ends inside the receive loop's tick: the box waits until that is over.
        QTimer::singleShot(0, this, [this] {
            m_prompts.message(
                m_window, QStringLiteral("The firmware update failed: the gateway refused or did not answer "
                                         "a block %1 times in a row. The log tells which block. The "
                                         "gateway may have no working program until an update succeeds.")
                              .arg(FirmwareTransfer::RetryLimit));
        });
    });
}

// Replaces the earlier lists. Call it while no update runs: setRunning() acts on the lists it
// finds, so a control dropped from them in between would stay disabled.
void FirmwareActions::lockWhileRunning(const QList<QWidget *> &widgets, const QList<QAction *> &actions)
{
    m_lockedWidgets = widgets;
    m_lockedActions = actions;
}

void FirmwareActions::firmwareClicked()
{
    // The button is disabled while an update runs; the update refuses a second one all the same.
    if (m_update.busy()) {
        // The path and the question callback are empty, so this relies on the update refusing
        // before it uses either.
        m_update.run(QString(), {});
        return;
    }
    Prompts::FileQuestion question;
    // The blanks as the operator has always seen them.
    question.title = QStringLiteral("Open  FLASH   bin file");
    question.folder = m_settings.value(firmDirKey);
    question.defaultSuffix = QStringLiteral("hex");
    question.filter = QStringLiteral("*.hex");
    const QString path = m_prompts.openFileName(m_window, question);
    if (path.isEmpty())
        return;
    // Remembered as soon as a file is chosen, whether or not the update then starts.
    m_settings.setValue(firmDirKey, chosenFolder(path));

    // Locked before run(), which may put a question to the operator before it returns.
    setRunning(true);
    const FirmwareUpdate::Result result =
        m_update.run(path, [this](const QString &text) { return m_prompts.confirm(m_window, text); });
    // An update that did not start is unlocked here; one that started is unlocked by the finished
    // signal.
    if (result != FirmwareUpdate::Result::Started)
        setRunning(false);
}

void FirmwareActions::setRunning(bool running)
{
    // Only a change of state touches the controls, so a second setRunning(false) cannot enable one
    // that was disabled elsewhere in the meantime.
    if (running == m_running)
        return;
    m_running = running;
    for (QWidget *widget : std::as_const(m_lockedWidgets))
        widget->setEnabled(!running);
    for (QAction *action : std::as_const(m_lockedActions))
        action->setEnabled(!running);
}
