/*
 * Peels tokens off the front of a trimmed string until nothing is left.
 */
#include "core/text/extension_tokens.h"

#include "core/text/ascii.h"

namespace pellucor {

QStringList ExtensionTokens(const QString &list) {
    QStringList tokens;
    QString rest = TrimControl(list);
    while (!rest.isEmpty()) {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            tokens.append(rest);
            break;
        }
        tokens.append(rest.left(blank));
        // The cut keeps the blank itself; trimming drops it and its neighbours, so "js  css"
        // yields no empty token.
        rest = TrimControl(rest.mid(blank));
    }
    return tokens;
}

} // namespace pellucor
