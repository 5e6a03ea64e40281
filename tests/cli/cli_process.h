#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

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
              const std::function<void(qint64 pid, const std::function<QByteArray()> &readErr)>
                  &onStarted = {});

// Runs pellucor-cli with its standard output sent to the file at path (/dev/full, say), opened
// as the shell's ">" does, or ">>" when append; run.out stays empty.
CliRun RunCliInto(const QString &path, const QStringList &arguments, bool append = false);

// Sets an environment variable for the processes the test starts, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~ScopedEnv() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace pellucor::test
