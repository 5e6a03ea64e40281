#include "core/text/line_list.h"

#include "core/text/char_search.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace pellucor {

QStringList SplitLines(const QString &text) {
    QStringList lines;
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    while (p < end && p->unicode() != 0) {
        const QChar *start = p;
        while (p < end && p->unicode() != 0 && p->unicode() != '\r' && p->unicode() != '\n')
            ++p;
        lines.append(QString(start, p - start));
        if (p < end && p->unicode() == '\r')
            ++p;
        if (p < end && p->unicode() == '\n')
            ++p;
    }
    return lines;
}

QString JoinLines(const QStringList &lines) {
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QString NormalizeLineBreaks(const QString &text) {
    QString normalized = text;
    NormalizeLineBreaksInPlace(normalized);
    return normalized;
}

namespace {

// NormalizeLineBreaksInPlace for any text: CRs, LFs and NULs anywhere.
void NormalizeGeneral(QString &text) {
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype size = 0;
    qsizetype missing = 0; // characters to add: a CR before each lone LF, an LF after each lone CR
    while (size < text.size() && in[size] != 0) {
        if (in[size] == u'\r') {
            if (size + 1 < text.size() && in[size + 1] == u'\n')
                ++size;
            else
                ++missing;
        } else if (in[size] == u'\n') {
            ++missing;
        }
        ++size;
    }
    const bool lastLineOpen = size > 0 && in[size - 1] != u'\r' && in[size - 1] != u'\n';
    if (lastLineOpen)
        missing += 2;
    if (missing == 0) {
        text.truncate(size);
        return;
    }
    const qsizetype end = size + missing;
    text.resize(end);
    char16_t *t = reinterpret_cast<char16_t *>(text.data());
    // From the back, so nothing is overwritten before it is read; next is the character that
    // followed position k before any of them moved.
    qsizetype w = end;
    char16_t next = 0;
    if (lastLineOpen) {
        t[--w] = u'\n';
        t[--w] = u'\r';
    }
    for (qsizetype k = size - 1; k >= 0; --k) {
        const char16_t c = t[k];
        if (c == u'\n') {
            t[--w] = u'\n';
            if (k == 0 || t[k - 1] != u'\r')
                t[--w] = u'\r';
        } else if (c == u'\r') {
            if (next != u'\n')
                t[--w] = u'\n';
            t[--w] = u'\r';
        } else {
            t[--w] = c;
        }
        next = c;
    }
}

} // namespace

void NormalizeLineBreaksInPlace(QString &text) {
    // JoinLines(SplitLines(text)) without a list of lines: a page is normalized where it lies,
    // growing once by the line breaks it lacks (realloc, not a second copy of the page).
    // One pass finds every break and NUL.
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    QList<qsizetype> breaks; // where each LF stands
    qsizetype crs = 0;
    bool nul = false;
    ForEachOf(text, u'\n', u'\r', u'\0', [&](qsizetype k) {
        if (in[k] == u'\n')
            breaks.append(k);
        else if (in[k] == u'\r')
            ++crs;
        else
            nul = true;
    });
    if (nul)
        return NormalizeGeneral(text);
    if (crs > 0) {
        // Normalized already (a fetched page, scanned a second time) when every LF has its CR
        // before it, there are as many CRs as LFs and the text ends with CR LF: left as it is.
        const bool paired = std::all_of(breaks.cbegin(), breaks.cend(),
                                        [in](qsizetype k) { return k > 0 && in[k - 1] == u'\r'; });
        if (!paired || crs != breaks.size() || in[text.size() - 1] != u'\n')
            return NormalizeGeneral(text);
        return;
    }
    // Most pages end their lines with LF alone: a CR goes before each, the text between
    // two of them moves as one block.
    const qsizetype size = text.size();
    const bool lastLineOpen = size > 0 && text.at(size - 1) != u'\n';
    const qsizetype end = size + breaks.size() + (lastLineOpen ? 2 : 0);
    if (end == size)
        return;
    text.resize(end);
    char16_t *t = reinterpret_cast<char16_t *>(text.data());
    qsizetype w = end;
    if (lastLineOpen) {
        t[--w] = u'\n';
        t[--w] = u'\r';
    }
    qsizetype runEnd = size; // the text after the break in hand, up to the next one
    for (qsizetype i = breaks.size() - 1; i >= 0; --i) {
        const qsizetype k = breaks.at(i);
        const qsizetype run = runEnd - (k + 1);
        w -= run;
        std::memmove(t + w, t + k + 1, size_t(run) * sizeof(char16_t));
        t[--w] = u'\n';
        t[--w] = u'\r';
        runEnd = k;
    }
    // The text before the first break has not moved: w == runEnd.
}

QString ReplaceEach(const QString &text, QStringView from, QStringView to) {
    qsizetype at = text.indexOf(from);
    if (at < 0 || from.isEmpty())
        return text;
    // Built afresh in one pass: QString::replace moves the rest of the text again and again
    // when the new text is longer, which a box of a million lines cannot afford.
    qsizetype count = 0;
    for (qsizetype next = at; next >= 0; next = text.indexOf(from, next + from.size()))
        ++count;
    QString result;
    result.reserve(text.size() + count * (to.size() - from.size()));
    qsizetype done = 0;
    while (at >= 0) {
        result.append(QStringView(text).mid(done, at - done));
        result.append(to);
        done = at + from.size();
        at = text.indexOf(from, done);
    }
    result.append(QStringView(text).mid(done));
    return result;
}

QString CrLfLineBreaks(const QString &text) {
    return ReplaceEach(text, u"\n", u"\r\n");
}

QString EncodeLineBreaks(const QString &text) {
    return ReplaceEach(text, u"\r\n", u"#13#10");
}

QString DecodeLineBreaks(const QString &text) {
    QString result = text;
    return result.replace(QLatin1String("#13#10"), QLatin1String("\r\n"));
}

} // namespace pellucor
