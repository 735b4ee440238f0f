#pragma once

#include <QByteArrayView>

// What a terminal in line mode echoes of the bytes that reach it: each byte of 0x20 or more as itself, a
// control byte as "^" and a letter (DEL as "^?"), TAB and line ends as such, an erased character as
// backspace, blank, backspace; XON/XOFF and the characters it erases take nothing away but echo. Whether
// `bytes` could be all echo of bytes among `reached` (the order aside): a tool's own bytes that hold any
// other control byte, or a byte that never reached the terminal, cannot be. Pure.
bool couldBeEcho(QByteArrayView bytes, QByteArrayView reached);
