#pragma once

#include "logtext.h"

#include <QString>

#include <optional>

// Writes the log to a file, byte for byte as it is stored, line ends included. The file is written beside
// the target and takes its place only once complete, so a failure leaves an earlier file as it was.
namespace LogFile {

// Nothing when the file is written; else why it is not, for the operator.
std::optional<QString> save(const LogText &text, const QString &path);

} // namespace LogFile
