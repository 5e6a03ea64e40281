#pragma once

#include "core/net/http_client.h"
#include "core/options/stop_requested.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pellucor {

// What a server says about one file before it is downloaded.
struct FileFacts {
    qint64 size = -1; // bytes; -1 when the server does not say
    QString type;     // its Content-Type, without parameters
    QString error;    // why it could not be asked; empty when it answered
};

// Asks the server about each of urls (HEAD; a GET cut off after the headers where HEAD is
// refused), `connections` at a time over kept-alive connections, and hands each answer to done
// in list order, on the caller's thread. Stops at once when stop is set; the files not yet
// answered then get no call. extraHeaders, when given, holds header lines for each of urls
// (its Referer).
void ProbeFiles(const QStringList &urls, const HttpOptions &options, int connections,
                const StopRequested &stop,
                const std::function<void(qsizetype index, const FileFacts &facts)> &done,
                const QList<QList<QByteArray>> &extraHeaders = {});

} // namespace pellucor
