/*
 * Builds the maker's addresses on a host looked up at every call; a blank environment variable
 * counts as unset.
 */
#include "core/options/maker_site.h"

namespace pellucor {

QString MakerHost() {
    const QString fromEnvironment = qEnvironmentVariable("PELLUCOR_MAKER_HOST").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(PELLUCOR_MAKER_HOST_DEFAULT);
}

QString MakerHomeUrl() {
    return QStringLiteral("https://%1/").arg(MakerHost());
}

} // namespace pellucor
