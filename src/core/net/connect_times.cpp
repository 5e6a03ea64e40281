#include "core/net/connect_times.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace pellucor {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Never sooner than this: well above a local or nearby server's connect time, also on a busy
// machine, and still well below the system's first retry after a second.
constexpr milliseconds kFloor{200};
// A connect is begun again after this many times the slowest recent one...
constexpr int kSlack = 4;
// ...unless that is no sooner than the system's own retry would come.
constexpr milliseconds kSystemRetry{1000};

struct Table {
    std::mutex mutex;
    QHash<QString, microseconds> slowest; // decays with every connect that is quicker
};

Table &TheTable() {
    static Table table;
    return table;
}

} // namespace

QString ConnectTimes::originOf(const QString &url) {
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    return scheme + QStringLiteral("://") + parsed.host().toLower() + QLatin1Char(':') +
           QString::number(parsed.port(scheme == QLatin1String("https") ? 443 : 80));
}

void ConnectTimes::record(const QString &origin, microseconds took) {
    Table &table = TheTable();
    const std::lock_guard lock(table.mutex);
    microseconds &slowest = table.slowest[origin];
    // One slow connect (a busy moment) counts for a while, then fades: an eighth per connect.
    slowest = std::max(took, slowest - slowest / 8);
}

milliseconds ConnectTimes::restartAfter(const QString &origin) {
    Table &table = TheTable();
    microseconds slowest{};
    {
        const std::lock_guard lock(table.mutex);
        const auto found = table.slowest.constFind(origin);
        if (found == table.slowest.cend())
            return milliseconds::zero();
        slowest = *found;
    }
    const milliseconds after = std::max(kFloor, std::chrono::ceil<milliseconds>(slowest * kSlack));
    return after < kSystemRetry ? after : milliseconds::zero();
}

void ConnectTimes::clear() {
    Table &table = TheTable();
    const std::lock_guard lock(table.mutex);
    table.slowest.clear();
}

} // namespace pellucor
