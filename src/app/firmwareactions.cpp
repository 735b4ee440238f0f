/*
 * Links a click, the core's firmware update and the progress row. A click asks for a file and
 * hands its path to the core, along with a callback that the core can put its questions through.
 * From then on the update's signals drive the row, and Cancel travels the other way, from the row
 * to the core.
 */
#include "firmwareactions.h"

#include "core.h"
#include "firmwareprogress.h"
#include "prompts.h"
#include "savefileprompt.h"

#include <QTimer>
#include <QWidget>

FirmwareActions::FirmwareActions(QWidget *window, Settings &settings, Prompts &prompts, Core &core,
                                 FirmwareProgress &progress)
    : QObject(window), m_window(window), m_settings(settings), m_prompts(prompts), m_core(core),
      m_progress(progress)
{
    FirmwareUpdate &update = m_core.firmwareUpdate();
    m_progress.hide();
    // The figures are set before the row is shown, so it never appears with those of an earlier
    // update.
    connect(&update, &FirmwareUpdate::started, this, [this](int blocksToSend) {
        m_progress.setProgress(0, blocksToSend);
        m_progress.show();
    });
    connect(&update, &FirmwareUpdate::progress, &m_progress, &FirmwareProgress::setProgress);
    connect(&m_progress, &FirmwareProgress::cancelClicked, this, [this] { m_core.cancelFirmwareUpdate(); });
    // Every outcome hides the row; only GaveUp also brings a message.
    connect(&update, &FirmwareUpdate::finished, this, [this](FirmwareTransfer::Outcome outcome) {
        m_progress.hide();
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

void FirmwareActions::firmwareClicked()
{
    // The button is disabled while an update runs; the update refuses a second one all the same.
    if (m_core.firmwareUpdate().busy()) {
        // No file is asked for here: the path and the callback are both empty, as the call is only
        // there to be refused.
        m_core.updateFirmware(QString(), {});
        return;
    }
    Prompts::FileQuestion question;
    // The blanks as the operator has always seen them.
    question.title = QStringLiteral("Open  FLASH   bin file");
    question.defaultSuffix = QStringLiteral("hex");
    question.filter = QStringLiteral("*.hex");
    const QString path = askOpenFile(m_window, m_settings, m_prompts, Folder::Firmware, question);
    // An empty path ends the click before the core hears of it.
    if (path.isEmpty())
        return;
    m_core.updateFirmware(path, [this](const QString &text) { return m_prompts.confirm(m_window, text); });
}
