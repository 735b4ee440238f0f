#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A KNX group address in the three-level form installers read off their plans (main/middle/sub: 5, 3 and
// 8 bits), from a row's Line and Adrs cells, which hold the address's high and low byte in hex:
// Line 0B, Adrs 15 give "1/3/21". Nothing for cells that do not each hold a byte.
std::optional<QString> knxGroupAddress(const QString &line, const QString &adrs);

// The three-level form of a 16-bit group address (high byte first): 0x0B15 gives "1/3/21".
QString knxGroupAddress(quint16 address);

// The 16-bit group address that a three-level text names ("1/3/21" gives 0x0B15; blanks around each
// level are allowed); nothing for any other text or a level out of its range (main 0 to 31, middle 0 to 7,
// sub 0 to 255).
std::optional<quint16> parseKnxGroupAddress(QStringView text);
