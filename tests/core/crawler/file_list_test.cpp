// The File List's removal of many entries at once: what stays, in order, and its index of
// addresses, whether the removed ones are taken out of it or it is made again.
#include "core/crawler/file_list.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(FileList, RemovingManyEntriesKeepsTheRestAndItsIndexExact) {
    // A list read from a file may hold an address twice.
    const QStringList start = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"),
                               QStringLiteral("c"), QStringLiteral("d")};
    struct Case {
        const char *what;
        QList<qsizetype> removed;
        QStringList left;
    };
    const Case cases[] = {
        {"one of two equal entries",
         {0},
         {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}},
        {"two apart", {1, 3}, {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("d")}},
        {"most of the list", {0, 2, 3}, {QStringLiteral("b"), QStringLiteral("d")}},
        {"all of it", {0, 1, 2, 3, 4}, {}},
        {"nothing",
         {},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"),
          QStringLiteral("d")}},
        {"past the end",
         {7},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"),
          QStringLiteral("d")}},
    };
    for (const Case &c : cases) {
        FileList list;
        for (const QString &url : start)
            list.append(url, url != QLatin1String("c"));
        list.removeAll(c.removed);
        EXPECT_EQ(list.urls(), c.left) << c.what;
        for (const char *url : {"a", "b", "c", "d"}) {
            EXPECT_EQ(list.contains(QString::fromLatin1(url)),
                      c.left.contains(QString::fromLatin1(url)))
                << c.what << " " << url;
        }
        EXPECT_EQ(list.removals(), quint64(start.size() - c.left.size())) << c.what;
        for (qsizetype i = 0; i < list.size(); ++i)
            EXPECT_EQ(list.isChecked(i), list.url(i) != QLatin1String("c")) << c.what;
    }
}
