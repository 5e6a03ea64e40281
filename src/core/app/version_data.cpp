/*
 * Decodes the version record that an executable carries in an ELF section and gives out either its
 * strings or its four-part file version. Both public functions go through LoadVersionData, which
 * fetches the section and has ParseVersionData decode it with a RecordReader. Decoding is all or
 * nothing: one bad field discards the whole record. Failure travels as an empty optional inside
 * the parser, becomes an OsError in LoadVersionData, and turns back into an empty optional only in
 * ReadFixedFileVersion.
 */
#include "core/app/version_data.h"

#include "core/app/elf_section.h"
#include "core/app/os_error.h"
#include "core/app/version_data_layout.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace pellucor {
namespace {

struct ParsedVersionData {
    FixedFileVersion fileVersion{};
    QList<version_data::Translation> translations;
    QHash<QByteArray, QHash<QByteArray, QByteArray>> tables; // key -> name -> value
};

// Reads the record field by field; any field that would run past the end makes it invalid.
class RecordReader {
public:
    explicit RecordReader(const QByteArray &data) : m_data(data) {}

    bool ok() const { return m_ok; }
    qsizetype position() const { return m_position; }

    quint32 u16() { return quint32(take(2)); }
    quint32 u32() { return quint32(take(4)); }
    QByteArray bytes(qsizetype count) {
        // Compared with the bytes left, so no sum of position and count can overflow. A failure
        // sticks: later reads return zero or empty and do not advance.
        if (!m_ok || count > m_data.size() - m_position) {
            m_ok = false;
            return {};
        }
        const QByteArray result = m_data.mid(m_position, count);
        m_position += count;
        return result;
    }
    QByteArray text() { return bytes(u16()); }

private:
    quint64 take(int width) {
        quint64 value = 0;
        if (!m_ok || width > m_data.size() - m_position) {
            m_ok = false;
            return 0;
        }
        // Little-endian, so the highest byte is taken first: E4 04 gives 0x04, then 0x04E4. The
        // quint8 cast keeps bytes from 0x80 up from being sign-extended.
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | quint8(m_data.at(m_position + i));
        m_position += width;
        return value;
    }

    // Held by reference, so the array must outlive the reader.
    const QByteArray &m_data;
    qsizetype m_position = 0;
    bool m_ok = true;
};

std::optional<ParsedVersionData> ParseVersionData(const QByteArray &section) {
    RecordReader reader(section);
    const QByteArray magic = reader.bytes(qsizetype(version_data::kMagic.size()));
    if (!reader.ok() || magic != QByteArrayView(version_data::kMagic.data(),
                                                qsizetype(version_data::kMagic.size())))
        return std::nullopt;
    const quint32 totalSize = reader.u32();
    if (!reader.ok() || totalSize > quint32(section.size()))
        return std::nullopt;
    // The section may be padded after the record; read the record alone.
    const QByteArray record = section.left(qsizetype(totalSize));
    RecordReader body(record);
    // The position is 12 here (8 + 4). A stated size below 12 makes this read fail, and the final
    // check then rejects the record.
    body.bytes(reader.position()); // past the magic and the size, checked above

    ParsedVersionData parsed;
    for (quint16 &part : parsed.fileVersion)
        part = quint16(body.u16());
    const quint32 translationCount = body.u16();
    // Testing ok() ends the loop at the first failed read, however large the stored count is.
    for (quint32 i = 0; i < translationCount && body.ok(); ++i) {
        const quint32 language = body.u16();
        const quint32 codePage = body.u16();
        parsed.translations.append({quint16(language), quint16(codePage)});
    }
    const quint32 tableCount = body.u16();
    for (quint32 t = 0; t < tableCount && body.ok(); ++t) {
        const QByteArray key = body.text();
        const quint32 stringCount = body.u16();
        QHash<QByteArray, QByteArray> strings;
        for (quint32 s = 0; s < stringCount && body.ok(); ++s) {
            const QByteArray name = body.text();
            const QByteArray value = body.text();
            // The first of two equal names wins; a plain insert would replace it.
            if (!strings.contains(name))
                strings.insert(name, value);
        }
        if (!parsed.tables.contains(key))
            parsed.tables.insert(key, strings);
    }
    // One check covers every read above, because a failed reader never recovers.
    if (!body.ok())
        return std::nullopt;
    return parsed;
}

// The version data of the file, or an OsError as the reader's contract says.
ParsedVersionData LoadVersionData(const QString &path) {
    const std::optional<QByteArray> section =
        ReadElfSection(path, QByteArray(version_data::kSectionName));
    if (!section)
        throw OsError(0);
    std::optional<ParsedVersionData> parsed = ParseVersionData(*section);
    if (!parsed)
        throw OsError(0);
    return std::move(*parsed);
}

} // namespace

void ReadVersionData(const QString &path, TEXEVersionData &data) {
    const ParsedVersionData parsed = LoadVersionData(path);
    if (parsed.translations.isEmpty())
        throw OsError(0);

    const version_data::Translation first = parsed.translations.constFirst();
    // Language 0x0409 with code page 0x04E4 gives "040904E4". The lookup is case-sensitive, so a
    // table keyed in lower-case hex is not found.
    const QByteArray key =
        QString::asprintf("%04X%04X", unsigned(first.language), unsigned(first.codePage))
            .toLatin1();
    // A missing table yields an empty hash: no field changes and nothing is raised.
    const QHash<QByteArray, QByteArray> strings = parsed.tables.value(key);

    const std::pair<const char *, QString *> fields[] = {
        {"CompanyName", &data.CompanyName},           {"FileDescription", &data.FileDescription},
        {"FileVersion", &data.FileVersion},           {"InternalName", &data.InternalName},
        {"LegalCopyright", &data.LegalCopyright},     {"LegalTrademarks", &data.LegalTrademarks},
        {"OriginalFileName", &data.OriginalFileName}, {"ProductName", &data.ProductName},
        {"ProductVersion", &data.ProductVersion},     {"Comments", &data.Comments},
        {"PrivateBuild", &data.PrivateBuild},         {"SpecialBuild", &data.SpecialBuild},
    };
    for (const auto &[name, field] : fields) {
        const auto found = strings.constFind(QByteArray(name));
        // A value stored as empty still overwrites the field; only an absent name leaves it alone.
        if (found != strings.constEnd())
            *field = QString::fromUtf8(found.value());
    }
}

// Needs no translation, so it can succeed on a file for which ReadVersionData raises. Exceptions
// other than OsError pass through.
std::optional<FixedFileVersion> ReadFixedFileVersion(const QString &path) {
    try {
        return LoadVersionData(path).fileVersion;
    } catch (const OsError &) {
        return std::nullopt;
    }
}

} // namespace pellucor
