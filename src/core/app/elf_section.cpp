/*
 * Finds a named section in an ELF file and returns its bytes, reading with pread and without
 * loading the whole file. The header gives the section table, the table gives the section that
 * holds the names, and the names pick out the wanted entry. Offsets and sizes come from the file,
 * so each is checked against the file's size before it is used. Failed system calls raise OsError,
 * while a file that is not ELF, is damaged or lacks the section gives nullopt.
 */
#include "core/app/elf_section.h"

#include "core/app/os_error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

// Version data is a few hundred bytes; anything far larger is not ours, and the limits keep a
// damaged header from making us allocate the size it claims.
constexpr quint64 kMaxSectionSize = quint64(1) << 20;
constexpr quint64 kMaxNameTableSize = quint64(16) << 20;
// Together with the 16-bit entry size this keeps count * entrySize below 2^36, so the product
// cannot wrap in 64 bits.
constexpr quint64 kMaxSectionCount = quint64(1) << 20;

constexpr unsigned kSectionTypeNoBits = 8; // SHT_NOBITS: occupies no space in the file
constexpr quint64 kExtendedIndex = 0xFFFF; // SHN_XINDEX: the real index is in section 0

class FileDescriptor {
public:
    // Takes ownership of fd. A negative one is accepted, so the caller can test get() after a
    // failed open.
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same descriptor twice.
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads up to size bytes at offset; fewer only at the end of the file.
qint64 ReadAt(int fd, quint64 offset, char *buffer, quint64 size) {
    quint64 done = 0;
    while (done < size) {
        // pread may return less than asked for, so each round continues at offset + done until
        // size is reached or the file ends.
        const ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw OsError(errno);
        }
        if (n == 0)
            break;
        done += quint64(n);
    }
    return qint64(done);
}

// The layout of the fields we need, which differs between 32- and 64-bit files.
struct ElfLayout {
    bool is64 = false;
    bool bigEndian = false;

    // Gathers the bytes from the most significant down, whatever the byte order of this machine.
    // The little-endian bytes 34 12 are taken as index 1, then 0, and give 0x1234.
    quint64 field(const char *data, int offset, int width) const {
        quint64 value = 0;
        for (int i = 0; i < width; ++i) {
            const int index = bigEndian ? i : width - 1 - i;
            value = (value << 8) | quint64(quint8(data[offset + index]));
        }
        return value;
    }
    // For fields that are 4 bytes wide in 32-bit files and 8 in 64-bit ones, which also moves the
    // fields after them.
    quint64 word(const char *data, int offset32, int offset64) const {
        return is64 ? field(data, offset64, 8) : field(data, offset32, 4);
    }

    int headerSize() const { return is64 ? 64 : 52; }
    // From here on, h is the start of the file header and s the start of one section entry.
    quint64 sectionTableOffset(const char *h) const { return word(h, 0x20, 0x28); }
    quint64 sectionEntrySize(const char *h) const { return field(h, is64 ? 0x3A : 0x2E, 2); }
    quint64 sectionCount(const char *h) const { return field(h, is64 ? 0x3C : 0x30, 2); }
    quint64 nameTableIndex(const char *h) const { return field(h, is64 ? 0x3E : 0x32, 2); }

    quint64 minimumEntrySize() const { return is64 ? 64 : 40; }
    quint64 sectionName(const char *s) const { return field(s, 0, 4); }
    quint64 sectionType(const char *s) const { return field(s, 4, 4); }
    quint64 sectionOffset(const char *s) const { return word(s, 16, 24); }
    quint64 sectionSize(const char *s) const { return word(s, 20, 32); }
    quint64 sectionLink(const char *s) const { return field(s, is64 ? 40 : 24, 4); }
};

bool FitsInFile(quint64 offset, quint64 size, quint64 fileSize) {
    // Compares with the space left instead of adding, as offset + size could wrap. In a file of
    // 1000 bytes, offset 900 with size 100 fits and size 101 does not.
    return offset <= fileSize && size <= fileSize - offset;
}

} // namespace

std::optional<QByteArray> ReadElfSection(const QString &path, const QByteArray &sectionName) {
    // O_NONBLOCK: a named pipe given as the path must fail, not wait for a writer.
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        throw OsError(errno);

    char header[64] = {};
    const qint64 headerRead = ReadAt(file.get(), 0, header, sizeof header);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw OsError(errno);
    const quint64 fileSize = quint64(status.st_size);

    // 52 bytes is the 32-bit header, the smaller of the two, so the magic and the two bytes tested
    // next have been read.
    if (headerRead < 52 || std::memcmp(header,
                                       "\x7F"
                                       "ELF",
                                       4) != 0)
        return std::nullopt;
    ElfLayout elf;
    if (header[4] != 1 && header[4] != 2)
        return std::nullopt;
    // Byte 4 is the class, 1 for 32-bit and 2 for 64-bit; byte 5 is the byte order, 1 for
    // little-endian and 2 for big-endian.
    elf.is64 = header[4] == 2;
    if (header[5] != 1 && header[5] != 2)
        return std::nullopt;
    elf.bigEndian = header[5] == 2;
    // Tested again now that the class is known: a 64-bit file cut to 60 bytes passes the first
    // test but fails here.
    if (headerRead < elf.headerSize())
        return std::nullopt;

    const quint64 tableOffset = elf.sectionTableOffset(header);
    const quint64 entrySize = elf.sectionEntrySize(header);
    quint64 count = elf.sectionCount(header);
    quint64 nameIndex = elf.nameTableIndex(header);
    // Offset 0 means there is no section table. Entries larger than the known layout are accepted,
    // since entrySize is the step between them.
    if (tableOffset == 0 || entrySize < elf.minimumEntrySize())
        return std::nullopt;

    // Files with very many sections keep the real count and name-table index in section 0.
    if (count == 0 || nameIndex == kExtendedIndex) {
        // An offset past the file is damage, not a failed read: pread would reject one past
        // what off_t holds with EINVAL.
        if (!FitsInFile(tableOffset, entrySize, fileSize))
            return std::nullopt;
        QByteArray first(qsizetype(entrySize), '\0');
        if (ReadAt(file.get(), tableOffset, first.data(), entrySize) != qint64(entrySize))
            return std::nullopt;
        // Each value is replaced only when its own header field defers to section 0: the count is
        // then in the size field, the name-table index in the link field.
        if (count == 0)
            count = elf.sectionSize(first.constData());
        if (nameIndex == kExtendedIndex)
            nameIndex = elf.sectionLink(first.constData());
    }
    // The order matters: count is limited before it is multiplied, and nameIndex is known to be
    // below count before entry() uses it.
    if (count == 0 || count > kMaxSectionCount || nameIndex >= count ||
        !FitsInFile(tableOffset, count * entrySize, fileSize))
        return std::nullopt;

    QByteArray table(qsizetype(count * entrySize), '\0');
    // A short read means the file has shrunk since its size was taken.
    if (ReadAt(file.get(), tableOffset, table.data(), quint64(table.size())) != table.size())
        return std::nullopt;
    const auto entry = [&](quint64 index) {
        // index must be below count; nothing is checked here.
        return table.constData() + index * entrySize;
    };

    const char *nameSection = entry(nameIndex);
    const quint64 namesOffset = elf.sectionOffset(nameSection);
    const quint64 namesSize = elf.sectionSize(nameSection);
    // A section without space in the file has no names to read, whatever its offset says.
    if (elf.sectionType(nameSection) == kSectionTypeNoBits || namesSize > kMaxNameTableSize ||
        !FitsInFile(namesOffset, namesSize, fileSize))
        return std::nullopt;
    QByteArray names(qsizetype(namesSize), '\0');
    if (ReadAt(file.get(), namesOffset, names.data(), namesSize) != qint64(namesSize))
        return std::nullopt;

    // Entry 0 is reserved in ELF and describes no section, so the search starts at 1.
    for (quint64 i = 1; i < count; ++i) {
        const char *section = entry(i);
        const quint64 nameOffset = elf.sectionName(section);
        // One bad entry is skipped and does not end the search. An empty name table skips them
        // all, which ends in nullopt.
        if (nameOffset >= namesSize)
            continue;
        // A name runs from its offset to the next zero byte. In "\0.text\0", offset 1 finds the
        // end at 6 and gives the five bytes ".text"; a name with no end is skipped.
        const qsizetype nameEnd = names.indexOf('\0', qsizetype(nameOffset));
        if (nameEnd < 0 ||
            names.mid(qsizetype(nameOffset), nameEnd - qsizetype(nameOffset)) != sectionName)
            continue;
        const quint64 offset = elf.sectionOffset(section);
        const quint64 size = elf.sectionSize(section);
        // The name matched but the contents cannot be used, so the search goes on and a later
        // section of the same name may still be returned. An empty section counts as absent.
        if (elf.sectionType(section) == kSectionTypeNoBits || size == 0 || size > kMaxSectionSize ||
            !FitsInFile(offset, size, fileSize))
            continue;
        QByteArray contents(qsizetype(size), '\0');
        if (ReadAt(file.get(), offset, contents.data(), size) != qint64(size))
            continue;
        return contents;
    }
    return std::nullopt;
}

} // namespace pellucor
