#pragma once

#include <QString>

#include <optional>

// A KNX group address in the three-level form installers read off their plans (main/middle/sub: 5, 3 and
// 8 bits), from a row's Line and Adrs cells, which hold the address's high and low byte in hex:
// Line 0B, Adrs 15 give "1/3/21". Nothing for cells that do not each hold a byte.
std::optional<QString> knxGroupAddress(const QString &line, const QString &adrs);
