#include "devicetablelayout.h"

#include "devicecolumns.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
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

QFont measureFont()
{
    // Arial and Liberation Sans have the metrics closest to the grid's original font.
    return fontOrFallback({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans"},
                          QFontDatabase::GeneralFont);
}

QFont cellFont()
{
    // Liberation Mono has the metrics of Courier New. A fixed font's glyphs stand a cell apart whatever
    // their neighbours, so text in a script that needs no shaping skips it: most of what drawing a line of
    // hex cost.
    QFont font = fontOrFallback({"Courier new", "Liberation Mono"}, QFontDatabase::FixedFont);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void apply(QTableView &view, const Fonts &fonts)
{
    const QList<DeviceColumns::ColumnFormat> columns =
        DeviceColumns::parseFormat(QLatin1String(DeviceColumns::formatString));
    QHeaderView *header = view.horizontalHeader();
    header->setMinimumSectionSize(1);
    view.setFont(fonts.cells);
    header->setFont(fonts.cells);

    // The placeholders were measured for a narrow proportional font, and several are narrower than their
    // titles: each column is as wide as its placeholder in either font, and at least as wide as the header
    // needs for its title, so that every title reads whole.
    const int margins = cellMargins(view);
    const QFontMetrics measured(fonts.measure);
    const QFontMetrics cells(fonts.cells);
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
