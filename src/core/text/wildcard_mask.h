#pragma once

#include <QString>

#include <vector>

namespace pellucor {

// A file-name style wildcard mask tested against whole texts: "*" matches any run of characters
// (none included), "?" exactly one, "[...]" one character from a set ("a-z" ranges, a reversed
// one such as "z-a" holding nothing; "!" first to negate), anything else itself; ASCII letters
// match without regard to case.
//
// The syntax and its error message are the program's own (masks typed into the Ignore URLs
// box), so the matcher is written here rather than taken from QRegularExpression, whose
// wildcard dialect differs in its set syntax and error handling.
class WildcardMask {
public:
    // Throws Error("'<mask>' is an invalid mask at (<position>)") when a set is not closed, a
    // set is empty, a range has no first character, or the mask holds more than 30 "*" runs.
    explicit WildcardMask(const QString &mask);

    bool matches(const QString &text) const;

private:
    enum class Kind { Literal, Any, Set, Star };
    struct Range {
        char16_t first;
        char16_t last;
    };
    struct Element {
        Kind kind = Kind::Literal;
        char16_t literal = 0;
        bool negate = false;
        std::vector<Range> ranges;
    };

    bool elementMatches(const Element &element, char16_t c) const;

    std::vector<Element> m_elements; // a run of "*" is one Star element
};

// Builds the mask and tests text against it; raises like the constructor.
bool MatchesMask(const QString &text, const QString &mask);

} // namespace pellucor
