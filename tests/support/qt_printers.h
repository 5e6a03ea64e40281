#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

// Lets GoogleTest show Qt values as text in its failure messages; without these it shows the
// raw bytes of the object. (Lists print element by element on their own.)
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *out) {
    *out << '"' << bytes.toStdString() << "\" (" << bytes.size() << " bytes)";
}
inline void PrintTo(const QStringList &list, std::ostream *out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", " : "") << '"' << list.at(i).toStdString() << '"';
    *out << '}';
}
inline void PrintTo(const QUrl &url, std::ostream *out) {
    *out << "QUrl(\"" << url.toEncoded().toStdString() << "\")";
}
inline void PrintTo(const QPoint &point, std::ostream *out) {
    *out << "QPoint(" << point.x() << ", " << point.y() << ')';
}
inline void PrintTo(const QSize &size, std::ostream *out) {
    *out << "QSize(" << size.width() << " x " << size.height() << ')';
}
inline void PrintTo(const QRect &rect, std::ostream *out) {
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x "
         << rect.height() << ')';
}
