/*
 * Keeps a status line on standard error, redrawn in place on a terminal and printed as plain lines
 * elsewhere. show, tick and message share the last text and a flag for whether a line is open;
 * finish, which the destructor also calls, ends that line.
 */
#include "cli/progress_line.h"

#include "cli/output.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pellucor::cli {
namespace {

int TerminalWidth() {
    winsize size{};
    // A width of 0 means the terminal does not know its size, so it gets 80 like a failed query.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void Write(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

ProgressLine::ProgressLine(bool quiet) : m_quiet(quiet), m_terminal(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    finish();
}

void ProgressLine::draw(const QString &text) {
    // Kept to the terminal's width: a wrapped line could not be rewritten in place.
    QString shown = ForTerminal(text);
    // One column stays free so the cursor does not reach the edge. At 80 columns a text of 100
    // characters becomes 76 and "...".
    const int width = TerminalWidth() - 1;
    if (shown.size() > width)
        shown = shown.left(qMax(0, width - 3)) + QStringLiteral("...");
    // Carriage return, then the escape sequence that erases to the end of the line, so a shorter
    // text leaves no remains.
    Write(QStringLiteral("\r\x1b[K") + shown);
    m_lineOpen = true;
}

void ProgressLine::show(const QString &text) {
    if (m_quiet || text == m_current)
        return;
    m_current = text;
    if (m_terminal)
        draw(text);
    else
        Write(text + QLatin1Char('\n'));
}

void ProgressLine::tick(const std::function<QString()> &text) {
    if (m_quiet || !m_terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastTick < std::chrono::milliseconds(250))
        return;
    m_lastTick = now;
    m_current = text();
    draw(m_current);
}

void ProgressLine::message(const QString &text) {
    if (m_quiet)
        return;
    if (m_terminal && m_lineOpen) {
        Write(QStringLiteral("\r\x1b[K") + ForTerminal(text) + QLatin1Char('\n'));
        // The message has overwritten the progress line, so that line is drawn again beneath it.
        draw(m_current);
    } else {
        Write((m_terminal ? ForTerminal(text) : text) + QLatin1Char('\n'));
    }
}

void ProgressLine::finish() {
    if (m_terminal && m_lineOpen)
        Write(QStringLiteral("\n"));
    // Cleared so that a second call, such as the destructor's, adds no blank line.
    m_lineOpen = false;
}

} // namespace pellucor::cli
