/*
 * Checks the conversion between plain text and RTF in both directions. Text written here must come
 * back unchanged, the written form itself is compared in part, and documents in the style of other
 * editors must give their visible text only. IsRtfDocument tells the two kinds of input apart by
 * how the bytes begin.
 */
#include "core/text/rtf_document.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(RtfDocument, WrittenTextReadsBackTheSame) {
    const QString texts[] = {
        QString(),
        QStringLiteral("http://a.test/"),
        QStringLiteral("http://a.test/\r\nhttp://b.test/{x}\\y"),
        QStringLiteral("trailing line break\r\n"),
        QStringLiteral("\r\n\r\nblank lines first"),
        QStringLiteral("caf\u00E9 \u20AC \u65E5\u672C \U0001F600\ttab"),
    };
    for (const QString &text : texts) {
        const QByteArray document = WriteRtfDocument(text);
        EXPECT_TRUE(IsRtfDocument(document));
        EXPECT_EQ(ReadRtfDocument(document), text) << document.toStdString();
    }
}

TEST(RtfDocument, WritesPlainAsciiRtf) {
    const QByteArray document = WriteRtfDocument(QStringLiteral("a\u00E9\r\nb"));
    EXPECT_TRUE(document.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(document.contains("a\\u233?\\par\r\nb\\par\r\n}")) << document.toStdString();
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    for (const char c : document)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(RtfDocument, ReadsTheTextOfDocumentsFromOtherEditors) {
    struct Case {
        const char *name;
        QByteArray document;
        QString text;
    };
    const Case cases[] = {
        {"tables and generator skipped",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\r\n"
         "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22 http://a.test/\\par\r\nhttp://b.test/\\par\r\n}",
         QStringLiteral("http://a.test/\r\nhttp://b.test/")},
        {"hex escapes in the ANSI code page", "{\\rtf1\\ansi caf\\'e9 \\'80\\par}",
         QStringLiteral("caf\u00E9 \u20AC")},
        {"unicode with fallbacks of uc2", "{\\rtf1\\uc2 a\\u8364\\'80\\'80b}",
         QStringLiteral("a\u20ACb")},
        {"negative unicode", "{\\rtf1 \\u-3913?}", QStringLiteral("\uF0B7")},
        {"formatting groups keep their text", "{\\rtf1 {\\b bold} and {\\i italic}\\line next}",
         QStringLiteral("bold and italic\r\nnext")},
        {"unknown starred destinations skipped", "{\\rtf1 x{\\*\\unknown hidden}y}",
         QStringLiteral("xy")},
        {"pictures skipped", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", QStringLiteral("ab")},
        {"escaped braces", "{\\rtf1 \\{\\}\\\\}", QStringLiteral("{}\\")},
        {"no final paragraph mark", "{\\rtf1 one\\par two}", QStringLiteral("one\r\ntwo")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadRtfDocument(c.document), c.text) << c.name;
}

TEST(RtfDocument, TellsRtfFromPlainText) {
    EXPECT_TRUE(IsRtfDocument("{\\rtf1 x}"));
    EXPECT_FALSE(IsRtfDocument("http://a.test/"));
    // The signature has to be at the very first byte; even a UTF-8 mark before it makes the input
    // plain text.
    EXPECT_FALSE(IsRtfDocument("\xEF\xBB\xBF{\\rtf1 x}"));
}
