/*
 * Shows one device's telegrams in a table fed by a DeviceHistory model, with a status text and
 * buttons below. Copy and save both read their rows from the model under the model's own titles,
 * so they give the same columns. The status label has two writers: rows coming in put the count
 * there, and a successful save puts its path there until more rows come.
 */
#include "historywindow.h"

#include "csvfile.h"
#include "devicehistory.h"
#include "framefilter.h"
#include "prompts.h"
#include "savefileprompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

// The journal and the log go on to the model; the settings and prompts are kept as references and
// must outlive the window.
HistoryWindow::HistoryWindow(const FrameJournal &journal, const LogText &log, BusKey key, const QString &name,
                             Settings &settings, Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_prompts(prompts),
      m_history(new DeviceHistory(journal, log, key, this)), m_table(new QTableView(this)),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("History"));
    // Closing deletes the window, and with it its children: the model, the table and the label. A
    // pointer kept to it is dangling after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString device = AddressPattern::of(key).text();
    // A name of nothing but blanks counts as no name. Both texts go into one arg call, so a "%1"
    // inside a device's name stays as it is.
    setWindowTitle(name.trimmed().isEmpty()
                       ? QStringLiteral("History of %1").arg(device)
                       : QStringLiteral("History of %1 (%2)").arg(device, name.trimmed()));

    m_table->setObjectName(QStringLiteral("HistoryTable"));
    m_table->setModel(m_history);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for what each column holds, whether or not any row is there yet.
    const QFontMetrics metrics(m_table->font());
    const int margin = 3 * metrics.horizontalAdvance(u' ');
    // One sample text for each column, in the model's column order. The loop below reads
    // ColumnCount entries, so a column added to the model needs a sample here too.
    const QString widest[] = {QStringLiteral("2026-12-16 01:47:00.000"),
                              QStringLiteral("BC 11 01 0B 13 E1 00 81 2B"), QStringLiteral("dim down"),
                              QStringLiteral("ON   15")};
    int width = 0;
    for (int column = 0; column < DeviceHistory::ColumnCount; ++column) {
        m_table->setColumnWidth(column, metrics.horizontalAdvance(widest[column]) + margin);
        width += m_table->columnWidth(column);
    }
    m_table->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    m_status->setObjectName(QStringLiteral("HistoryStatus"));

    auto *copy = new QPushButton(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("HistoryCopy"));
    auto *save = new QPushButton(QStringLiteral("&Save as CSV..."), this);
    save->setObjectName(QStringLiteral("HistorySave"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("HistoryClose"));
    for (QPushButton *button : {copy, save, close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    connect(copy, &QPushButton::clicked, this, &HistoryWindow::copy);
    connect(save, &QPushButton::clicked, this, &HistoryWindow::saveCsv);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Left to itself, the table would copy only the current cell; the shortcut takes the key first
    // and copies whole rows.
    connect(new QShortcut(QKeySequence::Copy, m_table), &QShortcut::activated, this, &HistoryWindow::copy);
    // The signal tells only of rows yet to come, so the count of those already there is shown once
    // by hand.
    connect(m_history, &QAbstractItemModel::rowsInserted, this, &HistoryWindow::showCount);
    showCount();
    // The margin is three blanks wide, so the window gets twelve blanks more than its columns:
    // with a blank of 4 pixels, 48 pixels.
    resize(width + 4 * margin, 420);
}

// Replaces whatever the label holds, including the path of the last save.
void HistoryWindow::showCount()
{
    const int rows = m_history->rowCount();
    m_status->setText(rows == 1 ? QStringLiteral("1 telegram") : QStringLiteral("%1 telegrams").arg(rows));
}

QString HistoryWindow::status() const
{
    return m_status->text();
}

void HistoryWindow::copy() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model need not list rows in table order: rows picked as 5, 2, 3 are copied as
    // 2, 3, 5.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        for (int row = 0; row < m_history->rowCount(); ++row)
            rows.append(row);
    }
    QStringList lines{DeviceHistory::titles().join(u'\t')};
    for (const int row : std::as_const(rows))
        lines.append(m_history->texts(row).join(u'\t'));
    QGuiApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}

void HistoryWindow::saveCsv()
{
    // The slash is taken out because in a suggested file name it would separate folders: a text
    // such as 1/2 becomes 12.
    const QString key = AddressPattern::of(m_history->key()).text().remove(u'/');
    const QString path = askSaveFile(this, m_settings, m_prompts, Folder::Log,
                                     {QStringLiteral("Save history as CSV"),
                                      {},
                                      QStringLiteral("csv"),
                                      QStringLiteral("CSV files (*.csv);;All files (*)"),
                                      QStringLiteral("history-%1.csv").arg(key)});
    if (path.isEmpty())
        return;
    // The rows as they stand now; those that come while it writes are in the next save.
    const int rows = m_history->rowCount();
    int next = 0;
    // The writer draws one row with each call until it gets nullopt: with three rows, the calls
    // return rows 0, 1 and 2, and the fourth ends the file. The lambda holds local variables by
    // reference, so it must not be kept beyond this call.
    const auto failure = CsvFile::write(path, DeviceHistory::titles(), [&]() -> std::optional<QStringList> {
        if (next == rows)
            return std::nullopt;
        return m_history->texts(next++);
    });
    // A value here is the reason for the failure; the label then keeps its old text.
    if (failure) {
        m_prompts.message(this, QStringLiteral("The history could not be saved to %1: %2")
                                    .arg(QDir::toNativeSeparators(path), *failure));
        return;
    }
    m_status->setText(
        QStringLiteral("%1 telegrams saved to %2").arg(rows).arg(QDir::toNativeSeparators(path)));
}
