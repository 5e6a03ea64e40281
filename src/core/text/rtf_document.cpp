/*
 * Converts between plain text and RTF. The writer puts a fixed header in front, escapes the text
 * line by line and ends each line with \par. The reader makes one forward pass over the bytes,
 * keeps the brace-scoped state on a stack, and appends to a single string whatever lies outside
 * skipped groups. Its position and text are never reset, so one reader object serves one read()
 * call.
 */
#include "core/text/rtf_document.h"

#include "core/text/line_list.h"
#include "core/text/windows1252.h"

#include <QSet>

namespace pellucor {
namespace {

void AppendEscaped(QByteArray &out, const QString &line) {
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out.append('\\');
            out.append(char(u));
        } else if (u == u'\t') {
            // The blank ends the control word; without it "\tab" followed by "le" would read as
            // the word "table". The reader swallows it.
            out.append("\\tab ");
        } else if (u >= 0x20 && u < 0x80) {
            out.append(char(u));
        } else {
            // \uN takes a signed 16-bit number; "?" is what readers without Unicode show.
            out.append("\\u");
            // Units from 0x8000 up come out negative: U+FFFD is 65533 and is written as -3.
            out.append(QByteArray::number(int(qint16(u))));
            out.append('?');
        }
    }
}

// Destinations whose text is not part of the document's text.
const QSet<QByteArray> &SkippedDestinations() {
    // Looked up only for the first control word of a group, so the same word later in a group does
    // not start a skip.
    static const QSet<QByteArray> set = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable",
        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
        "datastore", "fldinst", "filetbl", "revtbl", "pgdsctbl", "operator", "author", "title",
        "subject", "keywords", "comment", "doccomm", "nonshppict", "shppict", "bkmkstart", "bkmkend",
    };
    return set;
}

// Keeps a reference to the bytes, not a copy, so they must outlive the reader.
class RtfReader {
public:
    explicit RtfReader(const QByteArray &bytes) : m_bytes(bytes) {}

    QString read() {
        // State that ends with its group: "{" saves a copy and "}" brings it back. A nested group
        // therefore starts with its parent's values, and everything inside a skipped group is
        // skipped too.
        struct Group {
            bool skip;
            int unicodeSkip;
        };
        QList<Group> stack;
        Group group{false, 1};
        bool groupStart = false; // the next control word is the first of its group
        int pendingSkip = 0;     // fallback characters still to drop after a \uN

        while (m_pos < m_bytes.size()) {
            const char c = m_bytes.at(m_pos);
            if (c == '{') {
                ++m_pos;
                stack.append(group);
                groupStart = true;
                pendingSkip = 0;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                // A surplus "}" leaves the current state as it is instead of failing.
                if (!stack.isEmpty())
                    group = stack.takeLast();
                groupStart = false;
                pendingSkip = 0;
                continue;
            }
            // Leaves groupStart and pendingSkip alone, so a destination word is still recognised
            // when a line break separates it from its "{".
            if (c == '\r' || c == '\n') {
                ++m_pos; // line breaks of the file itself mean nothing
                continue;
            }
            if (c != '\\') {
                ++m_pos;
                groupStart = false;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (!group.skip)
                    m_text.append(DecodeWindows1252(QByteArrayView(&c, 1)));
                continue;
            }

            // A control word or symbol.
            ++m_pos;
            if (m_pos >= m_bytes.size())
                break;
            const char next = m_bytes.at(m_pos);
            if (next == '\\' || next == '{' || next == '}') {
                ++m_pos;
                groupStart = false;
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!group.skip)
                    m_text.append(QLatin1Char(next));
                continue;
            }
            if (next == '\'') {
                const QByteArray hex = m_bytes.mid(m_pos + 1, 2);
                // May step past the end when the digits are cut short; the loop condition then
                // ends the pass. Digits that are not hexadecimal add no text but still count as
                // one fallback character. As an example, \'93 gives byte 0x93, which decodes to
                // U+201C.
                m_pos += 3;
                groupStart = false;
                bool ok = false;
                const int value = hex.toInt(&ok, 16);
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (ok && !group.skip)
                    m_text.append(DecodeWindows1252(QByteArray(1, char(value))));
                continue;
            }
            // Marks a group that readers may ignore if they don't know its destination; here the
            // whole group is dropped whatever word follows.
            if (next == '*') {
                ++m_pos;
                if (groupStart)
                    group.skip = true;
                continue;
            }
            if (!isAsciiLetter(next)) {
                // Other control symbols: "\~" is a non-breaking space, the rest carry no text.
                ++m_pos;
                groupStart = false;
                if (next == '~' && !group.skip)
                    m_text.append(QChar(0x00A0));
                continue;
            }

            const qsizetype wordStart = m_pos;
            while (m_pos < m_bytes.size() && isAsciiLetter(m_bytes.at(m_pos)))
                ++m_pos;
            const QByteArray word = m_bytes.mid(wordStart, m_pos - wordStart);
            bool hasNumber = false;
            int number = 0;
            const qsizetype numberStart = m_pos;
            if (m_pos < m_bytes.size() && (m_bytes.at(m_pos) == '-' || isDigit(m_bytes.at(m_pos)))) {
                ++m_pos;
                while (m_pos < m_bytes.size() && isDigit(m_bytes.at(m_pos)))
                    ++m_pos;
                number = m_bytes.mid(numberStart, m_pos - numberStart).toInt(&hasNumber);
            }
            // Just one blank is taken; a second one is text.
            if (m_pos < m_bytes.size() && m_bytes.at(m_pos) == ' ')
                ++m_pos; // the delimiting blank belongs to the control word

            const bool first = groupStart;
            groupStart = false;
            if (first && SkippedDestinations().contains(word)) {
                group.skip = true;
                continue;
            }
            if (word == "uc" && hasNumber) {
                group.unicodeSkip = qMax(0, number);
            } else if (word == "u" && hasNumber) {
                // The casts bring signed and unsigned spellings to the same unit: -3 and 65533
                // both give U+FFFD.
                if (!group.skip)
                    m_text.append(QChar(char16_t(quint16(qint16(number)))));
                pendingSkip = group.unicodeSkip;
            } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
                if (!group.skip)
                    m_text.append(QLatin1String("\r\n"));
            } else if (word == "tab") {
                if (!group.skip)
                    m_text.append(QLatin1Char('\t'));
            } else if (word == "emdash" || word == "endash" || word == "lquote" || word == "rquote" ||
                       word == "ldblquote" || word == "rdblquote" || word == "bullet") {
                if (!group.skip)
                    m_text.append(SpecialCharacter(word));
            }
        }
        // Removes one break only, so trailing empty lines survive: "a", \par, \par reads as "a"
        // and one CR LF.
        if (m_text.endsWith(QLatin1String("\r\n")))
            m_text.chop(2);
        return m_text;
    }

private:
    static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static QChar SpecialCharacter(const QByteArray &word) {
        if (word == "emdash")
            return QChar(0x2014);
        if (word == "endash")
            return QChar(0x2013);
        if (word == "lquote")
            return QChar(0x2018);
        if (word == "rquote")
            return QChar(0x2019);
        if (word == "ldblquote")
            return QChar(0x201C);
        if (word == "rdblquote")
            return QChar(0x201D);
        // What remains is "bullet", as the caller passes only the seven words it has tested for.
        return QChar(0x2022);
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    QString m_text;
};

} // namespace

QByteArray WriteRtfDocument(const QString &text) {
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}\r\n"
                   "\\viewkind4\\uc1\\pard\\f0\\fs24 ");
    QString normalized = text;
    // CR LF has to go first, or each pair would turn into two line breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty text still gives one empty line and so one \par, which the reader removes again.
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        AppendEscaped(out, line);
        out.append("\\par\r\n");
    }
    out.append("}\r\n");
    return out;
}

bool IsRtfDocument(const QByteArray &bytes) { return bytes.startsWith("{\\rtf"); }

QString ReadRtfDocument(const QByteArray &bytes) { return RtfReader(bytes).read(); }

} // namespace pellucor
