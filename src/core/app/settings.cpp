/*
 * Maps the text of one INI section to an AppOptions and back. load() reads the section once into a
 * hash, then turns each entry into a flag, number or text, falling back to a built-in value where
 * the text is unusable. The write functions go the other way, one option or a small group per
 * call, and end in IniFile::write, which rewrites the file. Nothing loaded is cached here, so a
 * write has no effect on an AppOptions already handed out. Ranges are enforced on reading only:
 * the writers store what they are given.
 */
#include "core/app/settings.h"

#include "core/app/app_identity.h"
#include "core/text/ascii.h"
#include "core/text/line_list.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>

namespace pellucor {
namespace {

const QString kSection = QStringLiteral("Settings");
constexpr qint64 kDelayMaxMs = 3600 * 1000; // an hour between two requests is plenty

// load() compares flags with these exact texts, so the spelling here and there must change
// together.
QString Bool10(bool checked) {
    return checked ? QStringLiteral("1") : QStringLiteral("0");
}
// The spelling of ShowErrors and ZlibCompression alone. load() looks for "OFF" there, so a "0"
// under those keys would read as on.
QString OnOff(bool checked) {
    return checked ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// A multi-line box's text on one line, in UTF-8: every line break becomes "#13#10", which
// reads back as CR LF. A CR LF, a lone CR and a lone LF (a text edit joins lines with LF) are
// each one line break. Encoded in one pass straight into the bytes the file takes, since the
// Start URLs box may hold a million lines.
QByteArray EncodeMultiLine(QStringView text) {
    static constexpr QByteArrayView kBreak = "#13#10";
    qsizetype breaks = 0;
    for (const QChar c : text)
        breaks += c == u'\r' || c == u'\n';
    // Stateless: a lone surrogate just before a break is written out before the "#13#10", not
    // held back until after it.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // An upper bound, cut down at the end. For "a\r\nb" the count of breaks is 2, which reserves
    // 12 bytes for markers on top of the encoder's own bound, while 1 + 6 + 1 = 8 bytes are
    // written.
    QByteArray result(encoder.requiredSpace(text.size()) + breaks * kBreak.size(),
                      Qt::Uninitialized);
    char *out = result.data();
    qsizetype done = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c != u'\r' && c != u'\n')
            continue;
        // The run of text before the break has to go out first; done marks where the next run
        // starts.
        out = encoder.appendToBuffer(out, text.sliced(done, at - done));
        out = std::copy(kBreak.begin(), kBreak.end(), out);
        // Steps over the LF of a CR LF so that the pair gives one marker. LF CR is not such a pair
        // and gives two.
        if (c == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
            ++at;
        done = at + 1;
    }
    // The text after the last break, or the whole text when it has none.
    out = encoder.appendToBuffer(out, text.sliced(done));
    result.truncate(out - result.constData());
    return result;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// An integer as the spin boxes hold it (32 bits): "0x" with hexadecimal digits when the text is
// longer than two characters and begins so (any case), else decimal with an optional sign after
// leading blanks. Anything else, or a number out of range, is unreadable.
std::optional<qint64> ReadInteger(const QString &text) {
    // The limits are 32-bit but the sums are 64-bit, and the range is checked after each digit, so
    // a long run of digits is rejected before it can overflow.
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();
    qint64 value = 0;
    // "0x" alone is too short for this branch and fails below at the "x". A sign or blank before
    // "0x" fails there too.
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        for (qsizetype i = 2; i < text.size(); ++i) {
            const int digit = HexDigit(text.at(i));
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
            // "0xFFFFFFFF" is refused here rather than wrapping to -1.
            if (value > kMax)
                return std::nullopt;
        }
        return value;
    }
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Empty text, blanks alone and a sign without digits end here.
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
        // One more than kMax passes for now, since 2147483648 is valid after a minus sign. The
        // check after the sign is applied refuses it without one.
        if (value > kMax + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < kMin || value > kMax)
        return std::nullopt;
    return value;
}

} // namespace

Settings::Settings(const QString &filePath, std::function<QString()> defaultDownloadFolder)
    : m_file(filePath), m_defaultDownloadFolder(std::move(defaultDownloadFolder)) {}

// The lambda puts off DefaultDownloadFolder() until load() finds no stored folder.
Settings::Settings(const QString &filePath)
    : Settings(filePath, [] { return DefaultDownloadFolder(); }) {}

AppOptions Settings::load() const {
    const QHash<QString, QString> stored = m_file.readSection(kSection);
    // readSection returns lower-cased keys, hence AsciiLower. A missing key gives empty text, so
    // it can't be told from a key stored with no value.
    const auto value = [&stored](const char *key) {
        return stored.value(AsciiLower(QString::fromLatin1(key)));
    };
    // Empty text leaves the field's initial value, so a box saved empty comes back with its
    // built-in text.
    const auto setText = [](QString &field, const QString &text) {
        if (!text.isEmpty())
            field = text;
    };

    AppOptions options;
    setText(options.startUrl, DecodeLineBreaks(value("StartURL")));
    options.showOptions = value("ShowOptions") == QLatin1String("1");

    const QString domainOnly = value("DomainOnly");
    const QString subDomainOnly = value("SubDomainOnly");
    // The order matters: with both keys "1" the second test wins and gives SubdomainNameOnly.
    // AllDomainNames needs an explicit "0" in both; with keys missing and no "1", the initial
    // scope stays.
    if (domainOnly == QLatin1String("1"))
        options.scope = ScopeMode::DomainNameOnly;
    if (subDomainOnly == QLatin1String("1"))
        options.scope = ScopeMode::SubdomainNameOnly;
    if (domainOnly == QLatin1String("0") && subDomainOnly == QLatin1String("0"))
        options.scope = ScopeMode::AllDomainNames;

    // On unless "0" is stored, unlike the flags that need a "1" to be on.
    options.recursive = value("Recursive") != QLatin1String("0");
    setText(options.connectionTimeout, value("ConnectionTimeout"));
    setText(options.responseTimeout, value("ResponseTimeout"));
    setText(options.agent, value("Agent"));
    setText(options.fileExtensions, value("FileExtensions"));
    setText(options.ignoreExtensions, value("IgnoreExtensions"));
    setText(options.ignoreUrls, DecodeLineBreaks(value("IgnoreURLs")));
    options.downloadDirectory = value("DownloadDirectory");
    if (options.downloadDirectory.isEmpty())
        options.downloadDirectory = m_defaultDownloadFolder();

    // No clamp here: a stored -1 reaches the options as -1.
    options.minimumFilesize =
        ReadInteger(value("MinimumFilesize")).value_or(defaults::kMinimumFilesize);
    // Unreadable text gives the default, while a readable number outside the range moves to the
    // nearest limit. As ReadInteger stops at 32 bits, "3000000000" counts as unreadable and gives
    // kFileLimit, not kFileLimitMax.
    options.fileLimit = std::clamp(ReadInteger(value("FileLimit")).value_or(defaults::kFileLimit),
                                   defaults::kFileLimitMin, defaults::kFileLimitMax);
    options.connections =
        int(std::clamp<qint64>(ReadInteger(value("Connections")).value_or(defaults::kConnections),
                               defaults::kConnectionsMin, defaults::kConnectionsMax));
    options.maxPageSize =
        std::max<qint64>(1, ReadInteger(value("MaxPageSize")).value_or(defaults::kMaxPageSize));
    options.minimumSpeed = int(std::clamp<qint64>(
        ReadInteger(value("MinimumSpeed")).value_or(defaults::kMinimumSpeed), 0, INT_MAX));
    // At least 1, so a stored "0" becomes 1.
    options.minimumSpeedSeconds = int(std::clamp<qint64>(
        ReadInteger(value("MinimumSpeedTime")).value_or(defaults::kMinimumSpeedSeconds), 1, 86400));

    // CookiesFile and Proxy are assigned without setText, so a missing key makes them empty.
    options.cookiesFile = value("CookiesFile");
    options.proxy = value("Proxy");
    options.headers = DecodeLineBreaks(value("Headers"));
    options.sendReferer = value("SendReferer") == QLatin1String("1");
    options.useNetrc = value("UseNetrc") == QLatin1String("1");
    // "5000000" becomes 3600000 and "-5" becomes 0.
    options.delayMs =
        int(std::clamp<qint64>(ReadInteger(value("Delay")).value_or(0), 0, kDelayMaxMs));
    options.delaySpread = value("DelaySpread") == QLatin1String("1");
    options.respectRobots = value("RespectRobots") == QLatin1String("1");

    options.showErrors = value("ShowErrors") != QLatin1String("OFF");
    options.zlibCompression = value("ZlibCompression") != QLatin1String("OFF");
    return options;
}

// When load() gave recursive as false, the file already holds "0", so there is nothing to write
// for it. Both keys go out in one replacement of the file.
void Settings::writeStartUpValues(const AppOptions &loaded) const {
    IniFile::Values values;
    if (loaded.recursive)
        values.append({QStringLiteral("Recursive"), Bool10(true)});
    values.append({QStringLiteral("DownloadDirectory"), loaded.downloadDirectory});
    m_file.write(kSection, values);
}

// Breaks are encoded before IniFile sees the text, as it would turn them into blanks. Naming
// EncodedValues picks the overload that takes UTF-8 as it is.
void Settings::writeStartUrl(const QString &text) const {
    m_file.write(kSection,
                 IniFile::EncodedValues{{QStringLiteral("StartURL"), EncodeMultiLine(text)}});
}

void Settings::writeShowOptions(bool checked) const {
    write(QStringLiteral("ShowOptions"), Bool10(checked));
}

// Both keys are written together, so the file never holds one from the old scope and one from the
// new. AllDomainNames is stored as "0" and "0", the pair load() looks for.
void Settings::writeScope(ScopeMode scope) const {
    m_file.write(
        kSection,
        {{QStringLiteral("DomainOnly"), Bool10(scope == ScopeMode::DomainNameOnly)},
         {QStringLiteral("SubDomainOnly"), Bool10(scope == ScopeMode::SubdomainNameOnly)}});
}

void Settings::writeRecursive(bool checked) const {
    write(QStringLiteral("Recursive"), Bool10(checked));
}

// Kept as text in both directions; no number is checked here or in load().
void Settings::writeConnectionTimeout(const QString &text) const {
    write(QStringLiteral("ConnectionTimeout"), text);
}

void Settings::writeResponseTimeout(const QString &text) const {
    write(QStringLiteral("ResponseTimeout"), text);
}

void Settings::writeAgent(const QString &text) const {
    write(QStringLiteral("Agent"), text);
}

void Settings::writeFileExtensions(const QString &text) const {
    write(QStringLiteral("FileExtensions"), text);
}

void Settings::writeIgnoreExtensions(const QString &text) const {
    write(QStringLiteral("IgnoreExtensions"), text);
}

void Settings::writeIgnoreUrls(const QString &text) const {
    m_file.write(kSection,
                 IniFile::EncodedValues{{QStringLiteral("IgnoreURLs"), EncodeMultiLine(text)}});
}

void Settings::writeDownloadDirectory(const QString &text) const {
    write(QStringLiteral("DownloadDirectory"), text);
}

void Settings::writeMinimumFilesize(qint64 value) const {
    write(QStringLiteral("MinimumFilesize"), QString::number(value));
}

void Settings::writeFileLimit(qint64 value) const {
    write(QStringLiteral("FileLimit"), QString::number(value));
}

void Settings::writeConnections(int value) const {
    write(QStringLiteral("Connections"), QString::number(value));
}

void Settings::writeCookiesFile(const QString &text) const {
    write(QStringLiteral("CookiesFile"), text);
}

void Settings::writeProxy(const QString &text) const {
    write(QStringLiteral("Proxy"), text);
}

// Goes through a QString because the private write() takes one; IniFile encodes it to UTF-8 again.
void Settings::writeHeaders(const QString &text) const {
    write(QStringLiteral("Headers"), QString::fromUtf8(EncodeMultiLine(text)));
}

void Settings::writeSendReferer(bool checked) const {
    write(QStringLiteral("SendReferer"), Bool10(checked));
}

void Settings::writeUseNetrc(bool checked) const {
    write(QStringLiteral("UseNetrc"), Bool10(checked));
}

void Settings::writeDelay(int milliseconds) const {
    write(QStringLiteral("Delay"), QString::number(milliseconds));
}

void Settings::writeDelaySpread(bool checked) const {
    write(QStringLiteral("DelaySpread"), Bool10(checked));
}

void Settings::writeRespectRobots(bool checked) const {
    write(QStringLiteral("RespectRobots"), Bool10(checked));
}

void Settings::writeShowErrors(bool checked) const {
    write(QStringLiteral("ShowErrors"), OnOff(checked));
}

void Settings::writeZlibCompression(bool checked) const {
    write(QStringLiteral("ZlibCompression"), OnOff(checked));
}

// exists() follows a link and is false for one whose target is gone, so isSymLink() is asked as
// well. A file that was never there also gives true.
bool Settings::deleteFile() const {
    QFile::remove(m_file.path());
    return !QFileInfo(m_file.path()).exists() && !QFileInfo(m_file.path()).isSymLink();
}

// One call is one full read and replacement of the file, so keys that must change together go to
// m_file.write in one list instead. An Error from IniFile passes on to the caller.
void Settings::write(const QString &key, const QString &value) const {
    m_file.write(kSection, {{key, value}});
}

} // namespace pellucor
