#pragma once

#include <QString>
#include <QStringList>

namespace pellucor {

// Splits an extension list ("js css", no dots) into its tokens. A token runs to the first
// blank; whatever follows is trimmed of characters up to U+0020 before the next token is
// taken, so a tab inside a list does not separate two extensions.
QStringList ExtensionTokens(const QString &list);

} // namespace pellucor
