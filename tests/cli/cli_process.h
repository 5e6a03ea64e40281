#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace pellucor::test {

// pellucor-cli run as a process of its own, the way scripts run it.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs pellucor-cli with arguments; onStarted, when given, may act on the running process
// (its pid) while the test waits for it to end.
CliRun RunCli(const QStringList &arguments, const QByteArray &input = {},
              const std::function<void(qint64 pid, const std::function<QByteArray()> &readErr)> &onStarted = {});

// Runs pellucor-cli with its standard output sent to the file at path (/dev/full, say), opened
// as the shell's ">" does, or ">>" when append; run.out stays empty.
CliRun RunCliInto(const QString &path, const QStringList &arguments, bool append = false);

} // namespace pellucor::test
