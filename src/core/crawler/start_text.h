#pragma once

#include <QString>

namespace pellucor {

// What Start makes of the text of the Start URLs box, the same in the window and on the command
// line.
struct StartText {
    // "Please enter Start URL!" when the text holds nothing but blanks and control characters;
    // then there is nothing to crawl and nothing else applies. Empty otherwise.
    QString warning;
    // What goes in front of the text: "http://" when the whole text does not begin with exactly
    // "http" (case-sensitive, so only the first line can get it), else nothing.
    QString prefix;

    bool empty() const { return !warning.isEmpty(); }
};

StartText CheckStartText(const QString &text);

} // namespace pellucor
