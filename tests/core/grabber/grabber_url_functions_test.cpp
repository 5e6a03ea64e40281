/*
 * Pins three text functions used to resolve links: counting leading "../" steps, cutting steps off
 * the end of an address, and reducing an address to its origin. Each test is a table of inputs and
 * exact results, including malformed ones.
 */
#include "core/grabber/grabber_url_functions.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor::urlgrabber;

TEST(GrabberUrlFunctions, CountDotDotSteps) {
    // The results fit a reading in strides of three characters that ends at the first stride not
    // starting with "..". So "..x.." counts 2, and "../a/../b" counts 1 because "a/" stands at the
    // second stride.
    const std::pair<const char *, int> cases[] = {
        {"", 0},        {".", 0},         {"..", 1},        {"../a", 1},
        {"../../a", 2}, {"..x..", 2},     {"../a/../b", 1}, {"a/../", 0},
        {"../..", 2},   {"../../../", 3}, {"./../", 0},     {"...", 1},
    };
    for (const auto &[input, steps] : cases)
        EXPECT_EQ(CountDotDotSteps(QString::fromLatin1(input)), steps) << input;
}

TEST(GrabberUrlFunctions, ParentPath) {
    struct Case {
        const char *s;
        int n;
        const char *parent;
    };
    const Case cases[] = {
        {"http://a.test/b/c", 1, "http://a.test/b"},
        {"http://a.test/b/", 1, "http://a.test"},
        {"http://a.test/b/c/d", 2, "http://a.test/b"},
        {"http://a.test/", 1, "http:/"}, // the caller turns ":/" into the origin
        {"http://a.test/b", 0, "http://a.test/b"},
        {"http://a.test/b/", 0, "http://a.test/b"},
        {"http://a.test/b", 3, "http:"},
        {"http://a.test/b", 4, ""}, // fewer slashes than steps
        {"http://a.test/b", -1, ""},
        {"", 1, ""},
        {"sub/", 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParentPath(QString::fromLatin1(c.s), c.n), QString::fromLatin1(c.parent))
            << c.s << " " << c.n;
}

TEST(GrabberUrlFunctions, UrlOrigin) {
    // A port stays part of the origin, and backslash paths are cut in the same way as addresses.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"http://a.test/b/c", "http://a.test"},
        {"https://a.test:8080/", "https://a.test:8080"},
        {"http://a.test", "http://a.test"},
        {"http://a.test/", "http://a.test"},
        {"http://", "http:/"},
        {"ftp://files.test/x", "ftp://files.test"},
        {"C:\\dir\\file", "C:"},
        {"C:", "C:"},
        {"\\\\server\\share\\dir", "\\\\server"},
        {"\\x", "\\x"},
        {"dir\\file", "dir"},
        {"plain", "plain"},
        {"path/", "path"},
    };
    for (const auto &[input, origin] : cases)
        EXPECT_EQ(UrlOrigin(QString::fromLatin1(input)), QString::fromLatin1(origin)) << input;
}
