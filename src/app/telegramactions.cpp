#include "telegramactions.h"

#include "core.h"
#include "historywindow.h"
#include "logfilter.h"
#include "prompts.h"
#include "savefileprompt.h"
#include "telegramexport.h"

#include <QDateTime>
#include <QDir>

TelegramActions::TelegramActions(Settings &settings, Prompts &prompts, const Core &core,
                                 const LogFilter &filter)
    : m_settings(settings), m_prompts(prompts), m_core(core), m_filter(filter)
{}

QString TelegramActions::exportClicked(QWidget *parent)
{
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
    const qint64 frames = filtered ? qint64(m_filter.frames().size()) : m_core.journal().size();
    if (const auto failure = TelegramExport::write(path, m_core.journal(), m_core.log().text(),
                                                   filtered ? &m_filter.frames() : nullptr)) {
        m_prompts.message(parent, QStringLiteral("The telegrams could not be exported to %1: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
        return {};
    }
    return QStringLiteral("%1 frames exported to %2").arg(frames).arg(QDir::toNativeSeparators(path));
}

HistoryWindow *TelegramActions::openHistory(QWidget *parent, BusKey key)
{
    QPointer<HistoryWindow> &window = m_histories[key.code()];
    if (!window) {
        const DeviceTable &table = m_core.table();
        const QString name = table.text(table.rowOf(key), DeviceTable::DeviceName);
        window = new HistoryWindow(m_core.journal(), m_core.log().text(), key, name, m_settings, m_prompts,
                                   parent);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
