#include "core/text/wildcard_mask.h"

#include "core/error.h"

namespace pellucor {
namespace {

constexpr int kMaxWildcardRuns = 30;

char16_t FoldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

[[noreturn]] void InvalidMask(const QString &mask, qsizetype zeroBasedPosition) {
    throw Error(
        QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask).arg(zeroBasedPosition + 1));
}

} // namespace

WildcardMask::WildcardMask(const QString &mask) {
    const qsizetype n = mask.size();
    int runs = 0;
    bool pendingStar = false;
    qsizetype i = 0;

    // A "*" run counts once it is closed by the next element or by the end of the mask.
    auto closeStarRun = [&](qsizetype position) {
        if (!pendingStar)
            return;
        pendingStar = false;
        if (++runs > kMaxWildcardRuns)
            InvalidMask(mask, position);
        Element star;
        star.kind = Kind::Star;
        m_elements.push_back(std::move(star));
    };

    while (i < n) {
        const char16_t c = mask.at(i).unicode();
        if (c == u'*') {
            pendingStar = true;
            ++i;
            continue;
        }
        closeStarRun(i);
        Element e;
        if (c == u'?') {
            e.kind = Kind::Any;
            ++i;
        } else if (c == u'[') {
            e.kind = Kind::Set;
            ++i;
            if (i < n && mask.at(i) == QLatin1Char('!')) {
                e.negate = true;
                ++i;
            }
            char16_t last = 0;
            bool haveLast = false;
            bool rangeJustClosed = false;
            while (i < n && mask.at(i) != QLatin1Char(']')) {
                const char16_t d = mask.at(i).unicode();
                // A "-" right before "]" is an ordinary member of the set.
                if (d == u'-' && !(i + 1 < n && mask.at(i + 1) == QLatin1Char(']'))) {
                    if (!haveLast)
                        InvalidMask(mask, rangeJustClosed ? i + 1 : i);
                    ++i;
                    if (i >= n)
                        break;
                    // The first character was taken as a member of its own before the "-"
                    // showed it starts a range: the range replaces it, so a reversed range
                    // such as "z-a" is empty rather than "z".
                    e.ranges.back() = {last, FoldAscii(mask.at(i).unicode())};
                    // The end of a range cannot start another: "a-b-c" has a range without a
                    // first character after "a-b".
                    haveLast = false;
                    rangeJustClosed = true;
                } else {
                    rangeJustClosed = false;
                    last = FoldAscii(d);
                    haveLast = true;
                    e.ranges.push_back({last, last});
                }
                ++i;
            }
            if (i >= n)
                InvalidMask(mask, n);
            if (e.ranges.empty())
                InvalidMask(mask, i);
            ++i; // the closing bracket
        } else {
            e.literal = FoldAscii(c);
            ++i;
        }
        m_elements.push_back(std::move(e));
    }
    closeStarRun(n);
}

bool WildcardMask::elementMatches(const Element &element, char16_t c) const {
    switch (element.kind) {
    case Kind::Star:
    case Kind::Any:
        return true;
    case Kind::Literal:
        return FoldAscii(c) == element.literal;
    case Kind::Set: {
        const char16_t folded = FoldAscii(c);
        bool inSet = false;
        for (const Range &r : element.ranges) {
            if (folded >= r.first && folded <= r.last) {
                inSet = true;
                break;
            }
        }
        return inSet != element.negate;
    }
    }
    return false;
}

bool WildcardMask::matches(const QString &text) const {
    // Classic glob matching with one backtrack point: on a mismatch the latest "*" swallows
    // one more character and matching resumes after it.
    const qsizetype n = text.size();
    const size_t count = m_elements.size();
    size_t e = 0;
    qsizetype t = 0;
    size_t star = SIZE_MAX;
    qsizetype mark = 0;
    while (t < n) {
        if (e < count && m_elements[e].kind == Kind::Star) {
            star = e++;
            mark = t;
        } else if (e < count && elementMatches(m_elements[e], text.at(t).unicode())) {
            ++e;
            ++t;
        } else if (star != SIZE_MAX) {
            e = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (e < count && m_elements[e].kind == Kind::Star)
        ++e;
    return e == count;
}

bool MatchesMask(const QString &text, const QString &mask) {
    return WildcardMask(mask).matches(text);
}

} // namespace pellucor
