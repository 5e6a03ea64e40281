#pragma once

#include <QStringView>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellucor {

// The searches the scans of page text spend their time in. A page holds a great many of the
// single characters a scan looks for ("." "=" "<" and line breaks), but few of the pairs it
// needs (".p" for ".pdf", "f=" for " href=", "<l" for "<loc>"): searching for the pair skips
// the rest without a return to the caller per character. Eight characters are tested at once
// where the processor allows, one at a time otherwise, with the same results.

// Two characters side by side: the first one of first[0] and first[1], the second one of
// second[0] and second[1] (give a character twice where only one will do).
struct CharPair {
    char16_t first[2];
    char16_t second[2];
};

// The pair a case-blind search for a marker starts with: its first two characters, each also
// in upper case when it is a lower-case ASCII letter (the scans lower-case A to Z only).
inline CharPair LowerCasePair(char16_t first, char16_t second) {
    const auto upper = [](char16_t c) {
        return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    };
    return {{first, upper(first)}, {second, upper(second)}};
}

namespace char_search_detail {

inline bool IsPair(const char16_t *s, qsizetype p, const CharPair &pair) {
    return (s[p] == pair.first[0] || s[p] == pair.first[1]) &&
           (s[p + 1] == pair.second[0] || s[p + 1] == pair.second[1]);
}

inline qsizetype FindPairOneByOne(const char16_t *s, qsizetype size, qsizetype from,
                                  const CharPair &pair) {
    for (qsizetype p = from; p + 1 < size; ++p) {
        if (IsPair(s, p, pair))
            return p;
    }
    return -1;
}

template <typename Found>
void ForEachOfOneByOne(const char16_t *s, qsizetype from, qsizetype size, char16_t a, char16_t b,
                       char16_t c, Found &found) {
    for (qsizetype p = from; p < size; ++p) {
        if (s[p] == a || s[p] == b || s[p] == c)
            found(p);
    }
}

} // namespace char_search_detail

// The first position p >= from where text holds pair (text[p] and text[p + 1]), or -1.
inline qsizetype FindPair(QStringView text, qsizetype from, const CharPair &pair) {
    const char16_t *s = text.utf16();
    const qsizetype size = text.size();
    qsizetype p = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
    const __m128i first0 = _mm_set1_epi16(short(pair.first[0]));
    const __m128i first1 = _mm_set1_epi16(short(pair.first[1]));
    const __m128i second0 = _mm_set1_epi16(short(pair.second[0]));
    const __m128i second1 = _mm_set1_epi16(short(pair.second[1]));
    // Eight first characters at p, and the eight that follow each of them at p + 1.
    for (; p + 9 <= size; p += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p + 1));
        const __m128i firsts =
            _mm_or_si128(_mm_cmpeq_epi16(here, first0), _mm_cmpeq_epi16(here, first1));
        const __m128i seconds =
            _mm_or_si128(_mm_cmpeq_epi16(next, second0), _mm_cmpeq_epi16(next, second1));
        const unsigned bits = unsigned(_mm_movemask_epi8(_mm_and_si128(firsts, seconds)));
        if (bits)
            return p + std::countr_zero(bits) / 2;
    }
#endif
    return char_search_detail::FindPairOneByOne(s, size, p, pair);
}

// Calls found(p) for every position p of text, in order, that holds a, b or c.
template <typename Found>
void ForEachOf(QStringView text, char16_t a, char16_t b, char16_t c, Found found) {
    const char16_t *s = text.utf16();
    const qsizetype size = text.size();
    qsizetype p = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    for (; p + 8 <= size; p += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(here, va), _mm_cmpeq_epi16(here, vb)),
                         _mm_cmpeq_epi16(here, vc));
        // Two bits per character: every other one is dropped.
        unsigned bits = unsigned(_mm_movemask_epi8(hits)) & 0x5555u;
        while (bits) {
            found(p + std::countr_zero(bits) / 2);
            bits &= bits - 1;
        }
    }
#endif
    char_search_detail::ForEachOfOneByOne(s, p, size, a, b, c, found);
}

// The same searches one character at a time, for tests that hold the fast ones against them.
inline qsizetype FindPairOneByOne(QStringView text, qsizetype from, const CharPair &pair) {
    return char_search_detail::FindPairOneByOne(text.utf16(), text.size(),
                                                std::max<qsizetype>(from, 0), pair);
}
template <typename Found>
void ForEachOfOneByOne(QStringView text, char16_t a, char16_t b, char16_t c, Found found) {
    char_search_detail::ForEachOfOneByOne(text.utf16(), 0, text.size(), a, b, c, found);
}

} // namespace pellucor
