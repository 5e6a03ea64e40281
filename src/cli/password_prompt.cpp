/*
 * Reads one line from /dev/tty with echo switched off, so the prompt works even when standard
 * input and output are redirected. The terminal's settings are saved before the prompt and put
 * back once the line has ended.
 */
#include "cli/password_prompt.h"

#include "cli/usage_error.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace pellucor::cli {
namespace {

void WriteAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal that interrupts the write is no failure; the same remaining bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

QString AskPassword(const QString &user) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        throw UsageError(QStringLiteral("--user needs a terminal to ask for the password on."));
    termios old{};
    const bool terminal = ::tcgetattr(tty, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still shows the Enter key's newline while ECHO is off, so later output does not
        // start on the prompt's line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    WriteAll(tty, QStringLiteral("Password for %1: ").arg(user).toUtf8());
    QByteArray line;
    char c = 0;
    while (true) {
        const ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input or a read error also ends the line, and what was typed so far is returned.
        if (n <= 0 || c == '\n')
            break;
        line.append(c);
    }
    if (terminal)
        ::tcsetattr(tty, TCSAFLUSH, &old);
    ::close(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    QString password = QString::fromUtf8(line);
    line.fill('\0'); // not left lying about in memory longer than needed
    return password;
}

} // namespace pellucor::cli
