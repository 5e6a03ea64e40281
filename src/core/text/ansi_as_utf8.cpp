#include "core/text/ansi_as_utf8.h"

#include "core/text/windows1252.h"

namespace pellucor {

QString RedecodeAnsiAsUtf8(const QString &text) {
    // Qt's UTF-8 decoder replaces each invalid sequence with U+FFFD and never fails.
    return QString::fromUtf8(EncodeWindows1252(text));
}

} // namespace pellucor
