/*
 * Carries out the operator's two actions on recorded telegrams: exporting them to a CSV file and
 * opening a device's history. The export asks for a path, fixes the list of frames, and writes
 * with a progress callback that keeps the event loop turning, so m_exporting guards against a
 * second one. It returns a line of text about the outcome, empty when there is nothing to add.
 * History windows are kept per bus key and reused while they exist.
 */
#include "telegramactions.h"

#include "core.h"
#include "csvfile.h"
#include "historywindow.h"
#include "logfilter.h"
#include "prompts.h"
#include "savefileprompt.h"
#include "telegramexport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProgressDialog>
#include <QScopedValueRollback>

TelegramActions::TelegramActions(Settings &settings, Prompts &prompts, const Core &core,
                                 const LogFilter &filter)
    : m_settings(settings), m_prompts(prompts), m_core(core), m_filter(filter)
{}

QString TelegramActions::exportClicked(QWidget *parent)
{
    // Read once, so that the dialog's title, the frames written and the count reported all follow
    // the same choice, even if the filter changes meanwhile.
    const bool filtered = m_filter.isActive();
    const QString path =
        askSaveFile(parent, m_settings, m_prompts, Folder::Log,
                    {filtered ? QStringLiteral("Export the telegrams the filter shows")
                              : QStringLiteral("Export telegrams"),
                     {},
                     QStringLiteral("csv"),
                     QStringLiteral("CSV files (*.csv);;All files (*)"),
                     QStringLiteral("ponteva-telegrams-%1.csv")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")))});
    if (path.isEmpty())
        return {};
    // Tested after the file dialog, since another export may have begun while it was open.
    if (m_exporting)
        return {};
    const QScopedValueRollback<bool> exporting(m_exporting, true);
    // The bus goes on while a day's frames are written: the filter's list is taken as it is now.
    const std::vector<quint32> shown = filtered ? m_filter.frames() : std::vector<quint32>{};
    const qint64 frames = filtered ? qint64(shown.size()) : m_core.journal().size();

    QProgressDialog dialog(QStringLiteral("Exporting telegrams..."), QStringLiteral("Cancel"), 0, 100,
                           parent);
    dialog.setWindowTitle(QStringLiteral("Export telegrams"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoReset(false);
    const auto progress = [&dialog](qint64 done, qint64 count) {
        // 50 of 200 frames shows 25; an empty export shows 100 and avoids dividing by zero.
        dialog.setValue(count > 0 ? int(done * 100 / count) : 100);
        // Frames go on being handled while the file is written; the operator's clicks wait for the
        // dialog, which holds the window once it shows.
        QCoreApplication::processEvents(dialog.isVisible() ? QEventLoop::AllEvents
                                                           : QEventLoop::ExcludeUserInputEvents);
        return !dialog.wasCanceled();
    };
    // A null list stands for an export without a filter, which an empty list could not: that is a
    // filter that shows nothing.
    const auto failure = TelegramExport::write(path, m_core.journal(), m_core.log().text(),
                                               filtered ? &shown : nullptr, &m_core.groupValues(), progress);
    dialog.close();
    // Cancelling comes back through the same optional as an error, so it is told apart first;
    // otherwise it would raise the failure message.
    if (failure == CsvFile::cancelled)
        return QStringLiteral("export cancelled: %1 was not written").arg(QDir::toNativeSeparators(path));
    if (failure) {
        m_prompts.message(parent, QStringLiteral("The telegrams could not be exported to %1: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
        // The operator has just read the message, so no text is returned.
        return {};
    }
    return QStringLiteral("%1 frames exported to %2").arg(frames).arg(QDir::toNativeSeparators(path));
}

HistoryWindow *TelegramActions::openHistory(QWidget *parent, BusKey key)
{
    // The QPointer turns null when its window is deleted, so a key seen for the first time and one
    // whose window is gone both get a new window.
    QPointer<HistoryWindow> &window = m_histories[key.code()];
    if (!window) {
        const DeviceTable &table = m_core.table();
        // The name is looked up only for a new window; a reused one is just brought to the front.
        const QString name = table.text(table.rowOf(key), DeviceTable::DeviceName);
        window = new HistoryWindow(m_core.journal(), m_core.log().text(), key, name, m_settings, m_prompts,
                                   parent);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
