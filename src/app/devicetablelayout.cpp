#include "devicetablelayout.h"

#include "devicetable.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <initializer_list>

namespace DeviceTableLayout {

namespace {

constexpr qreal gridPointSize = 8.25;

// The first family present, else the system's font of that kind; always at the grid's size.
QFont fontOrFallback(std::initializer_list<const char *> families, QFontDatabase::SystemFont fallback)
{
    QFont font = QFontDatabase::systemFont(fallback);
    for (const char *family : families) {
        if (QFontDatabase::hasFamily(QLatin1String(family))) {
            font = QFont(QLatin1String(family));
            break;
        }
    }
    font.setPointSizeF(gridPointSize);
    font.setBold(false);
    return font;
}

} // namespace

QStringList titles()
{
    return {QStringLiteral("Line"),   QStringLiteral("Adrs"),        QStringLiteral("Sub"),
            QStringLiteral("Tipo "),  QStringLiteral("Device name"), QStringLiteral("last cmd"),
            QStringLiteral("Status"), QStringLiteral("CLK "),        QStringLiteral("  COM"),
            QStringLiteral("MANDS"),  QStringLiteral("    "),        QStringLiteral("maxP")};
}

QList<ColumnFormat> parseFormat(const QString &format)
{
    QList<ColumnFormat> columns;
    for (const QString &piece : format.split(u'|')) {
        ColumnFormat column{Qt::AlignLeft, piece};
        if (piece.startsWith(u'>') || piece.startsWith(u'<')) {
            column.alignment = piece.startsWith(u'>') ? Qt::AlignRight : Qt::AlignLeft;
            column.placeholder = piece.mid(1);
        }
        columns.append(column);
    }
    return columns;
}

QFont measureFont()
{
    // Arial and Liberation Sans have the metrics closest to the grid's original font.
    return fontOrFallback({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans"},
                          QFontDatabase::GeneralFont);
}

QFont cellFont()
{
    // Liberation Mono has the metrics of Courier New.
    return fontOrFallback({"Courier new", "Liberation Mono"}, QFontDatabase::FixedFont);
}

void apply(DeviceTable &table, QTableView &view)
{
    view.hide();

    const QList<ColumnFormat> columns = parseFormat(QLatin1String(formatString));
    view.setFont(measureFont());
    table.setCols(int(columns.size()));
    QHeaderView *header = view.horizontalHeader();
    header->setMinimumSectionSize(1);
    for (int col = 0; col < columns.size(); ++col)
        table.setColumnAlignment(col, columns[col].alignment);

    view.show();
    table.setRows(1);
    table.clearTexts();

    view.setFont(cellFont());
    header->setFont(cellFont());
    const QStringList names = titles();
    for (int col = 0; col < names.size() && col < table.cols(); ++col)
        table.setText(0, col, names[col]);

    // The placeholders were measured for a narrow proportional font, and several are narrower than their
    // titles: each column is as wide as its placeholder in either font, and at least as wide as the header
    // needs for its title, so that every title reads whole.
    const int margins = cellMargins(view);
    const QFontMetrics measured(measureFont());
    const QFontMetrics cells(cellFont());
    for (int col = 0; col < columns.size(); ++col) {
        const QString &placeholder = columns[col].placeholder;
        const int width =
            std::max(measured.horizontalAdvance(placeholder), cells.horizontalAdvance(placeholder));
        header->resizeSection(col, std::max(width + margins, header->sectionSizeHint(col)));
    }
}

int cellMargins(const QTableView &view)
{
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
}

} // namespace DeviceTableLayout

std::chrono::milliseconds DeviceTableLayout::changeInterval(const QScreen *screen)
{
    const qreal hertz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    return std::chrono::milliseconds(std::clamp(qRound(1000.0 / hertz), 8, 40));
}
