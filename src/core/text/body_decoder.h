#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// Turns the bytes of a fetched page into text:
// - valid UTF-8 (a UTF-8 byte order mark is skipped) is taken as UTF-8;
// - otherwise a byte order mark decides (UTF-8, FF FE UTF-16 LE, FE FF UTF-16 BE), and text
//   without one is read as Windows-1252;
// - the result is split into lines at CR, LF or CR LF (a NUL ends the text) and every line is
//   given a CR LF, so the page scans always see CR LF line breaks.
// An empty body gives an empty text. The bytes are let go as soon as they are decoded, so a
// caller that hands over its only copy never holds a page twice over.
QString DecodeFetchedBody(QByteArray body);

} // namespace pellucor
