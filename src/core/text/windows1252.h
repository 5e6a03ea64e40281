#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// The "ANSI" code page of the program's texts. Written out here because it is one small table
// and must give the same result on every machine, whatever codecs the Qt build carries.
QString DecodeWindows1252(QByteArrayView bytes);

// Characters outside the code page become "?".
QByteArray EncodeWindows1252(const QString &text);

} // namespace pellucor
