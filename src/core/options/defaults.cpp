/*
 * Supplies the built-in option values that are texts, building each anew when asked. The two
 * addresses come from MakerHomeUrl, so they follow a change of the maker's host.
 */
#include "core/options/defaults.h"

#include "core/options/maker_site.h"

namespace pellucor::defaults {

QString FileExtensions() {
    return QStringLiteral("js css");
}

QString IgnoreExtensions() {
    // The pieces join into one literal: without the blank that ends the first two, "dmg" and "pdf"
    // would become "dmgpdf".
    return QStringLiteral(
        "css ico jpg jpeg png gif bmp svg tif tiff webp js exe zip rar 7z apk dmg "
        "pdf doc docx xls xlsx ppt pptx");
}

QString IgnoreUrls() {
    // MakerHomeUrl already ends in a slash, so the mask adds none.
    return MakerHomeUrl() + QStringLiteral("unwanted/*");
}

QString StartUrl() {
    return MakerHomeUrl();
}

QStringList AgentPresets() {
    return {
        QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                       "Gecko) Chrome/87.0.4280.88 Safari/537.36"),
        QStringLiteral("Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/41.0.2228.0 Safari/537.36"),
        QStringLiteral("Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)"),
        QStringLiteral("Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)"),
        QStringLiteral("Mozilla/5.0 (compatible; Yahoo! Slurp; "
                       "http://help.yahoo.com/help/us/ysearch/slurp)"),
    };
}

} // namespace pellucor::defaults
