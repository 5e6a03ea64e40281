#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace pellucor::cli {

// Progress on standard error: one line rewritten in place on a terminal, plain lines
// otherwise, nothing at all when quiet.
class ProgressLine {
public:
    explicit ProgressLine(bool quiet);
    ~ProgressLine();

    // Shows text as the current state. On a terminal it replaces the line at once; elsewhere
    // it is printed as a line of its own.
    void show(const QString &text);

    // Like show(), but at most a few times a second, and never as a plain line: for rapidly
    // changing figures such as bytes and rates. text is only built when the line is redrawn,
    // so a caller on a hot path pays for nothing else.
    void tick(const std::function<QString()> &text);

    // Prints a line that stays (a message or a summary), keeping the progress line below it.
    void message(const QString &text);

    // Ends the progress line so later output starts on a fresh line.
    void finish();

    bool isTerminal() const { return m_terminal; }

private:
    void draw(const QString &text);

    bool m_quiet;
    bool m_terminal;
    bool m_lineOpen = false;
    QString m_current;
    std::chrono::steady_clock::time_point m_lastTick{};
};

} // namespace pellucor::cli
