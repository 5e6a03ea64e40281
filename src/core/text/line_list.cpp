#include "core/text/line_list.h"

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
    return JoinLines(SplitLines(text));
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
