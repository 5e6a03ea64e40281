#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace pellucor {

// Many texts kept as one: each costs its characters and an offset, not a string of its own, so
// the links of a page made of nothing but links take about the room of the page.
// qCompress's form (the size before compression, big-endian, then a zlib stream) at zlib's
// fastest level, after the byte tag: what a crawl packs for every page it leaves behind.
QByteArray DeflatedFast(QByteArrayView raw, char tag);

class TextPack {
public:
    qsizetype size() const { return m_starts.size(); }
    bool isEmpty() const { return m_starts.isEmpty(); }
    QStringView at(qsizetype i) const;
    void append(QStringView text);
    QStringList toStringList() const;

    // The whole pack compressed, for keeping it long, and back.
    QByteArray compressed() const;
    static TextPack uncompressed(const QByteArray &packed);

private:
    QString m_chars;           // the texts one after the other
    QList<qsizetype> m_starts; // where each text begins in m_chars
};

} // namespace pellucor
