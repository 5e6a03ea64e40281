/*
 * Runs the command-line program as a child process and collects its exit code and output. RunCli
 * and RunCliInto both go through Run; the second first redirects standard output to a file. A
 * child that does not start or finish within its time limit ends in an exception, not in a CliRun.
 */
#include "cli_process.h"

#include <QProcess>

#include <stdexcept>

namespace pellucor::test {

namespace {

CliRun Run(QProcess &process, const QStringList &arguments, const QByteArray &input,
           const std::function<void(qint64, const std::function<QByteArray()> &)> &onStarted) {
    process.start(QStringLiteral(PELLUCOR_CLI_PATH), arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("pellucor-cli did not start");
    if (!input.isEmpty())
        process.write(input);
    // Ends the child's standard input, so a command that reads to its end can finish.
    process.closeWriteChannel();
    CliRun run;
    if (onStarted) {
        // The reader waits up to 100 ms, then returns all standard error so far, not just the new
        // piece.
        onStarted(process.processId(), [&] {
            process.waitForReadyRead(100);
            const QByteArray chunk = process.readAllStandardError();
            run.err += chunk;
            return run.err;
        });
    }
    if (!process.waitForFinished(120000))
        throw std::runtime_error("pellucor-cli did not finish");
    // A crashed child reads as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err += process.readAllStandardError();
    return run;
}

} // namespace

CliRun RunCli(const QStringList &arguments, const QByteArray &input,
              const std::function<void(qint64, const std::function<QByteArray()> &)> &onStarted) {
    QProcess process;
    return Run(process, arguments, input, onStarted);
}

CliRun RunCliInto(const QString &path, const QStringList &arguments, bool append) {
    QProcess process;
    process.setStandardOutputFile(path, append ? QIODevice::Append : QIODevice::Truncate);
    return Run(process, arguments, {}, {});
}

} // namespace pellucor::test
