/*
 * Lays out a small ELF image in memory in the order header, section contents, name table, section
 * header table. Contents and names are appended first while their offsets are noted; the table
 * entries and the header fields that point to them are filled in afterwards, once those offsets
 * are known. Writer handles byte order, and the chosen class decides field widths and positions.
 */
#include "elf_fixture.h"

namespace {

class Writer {
public:
    Writer(QByteArray &out, bool bigEndian) : m_out(out), m_bigEndian(bigEndian) {}
    // Writes width bytes and grows the buffer with zeros where needed. The value 62 in two bytes
    // becomes 3E 00 in little-endian order and 00 3E in big-endian order.
    void put(qsizetype offset, int width, quint64 value) {
        if (m_out.size() < offset + width)
            m_out.resize(offset + width, '\0');
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (m_bigEndian ? width - 1 - i : i);
            m_out[offset + i] = char((value >> shift) & 0xFF);
        }
    }

private:
    QByteArray &m_out;
    bool m_bigEndian;
};

} // namespace

QByteArray MakeElf(const QList<ElfSection> &sections, ElfClass elfClass, ElfByteOrder byteOrder) {
    const bool is64 = elfClass == ElfClass::Elf64;
    const int headerSize = is64 ? 64 : 52;
    const int entrySize = is64 ? 64 : 40;
    const int word = is64 ? 8 : 4;

    QByteArray out(headerSize, '\0');
    Writer w(out, byteOrder == ElfByteOrder::Big);
    out[0] = '\x7F';
    out[1] = 'E';
    out[2] = 'L';
    out[3] = 'F';
    out[4] = char(is64 ? 2 : 1);
    out[5] = char(byteOrder == ElfByteOrder::Big ? 2 : 1);
    out[6] = 1;      // EV_CURRENT
    w.put(16, 2, 2); // ET_EXEC
    w.put(18, 2, is64 ? 62 : 3);
    w.put(20, 4, 1);

    // Offset 0 must hold an empty name, because the null section's name field is 0.
    QByteArray names("\0", 1);
    QList<quint64> nameOffsets;
    QList<quint64> offsets;
    for (const ElfSection &section : sections) {
        nameOffsets.append(quint64(names.size()));
        // The extra NUL ends the name, which readers find by its offset alone.
        names += section.name + '\0';
        offsets.append(quint64(out.size()));
        out += section.contents;
    }
    const quint64 namesNameOffset = quint64(names.size());
    names += QByteArray(".shstrtab") + '\0';
    const quint64 namesOffset = quint64(out.size());
    out += names;
    while (out.size() % 8 != 0)
        out += '\0';

    const quint64 tableOffset = quint64(out.size());
    // One given section makes three entries: null at 0, the section at 1, the name table at 2.
    const int count = int(sections.size()) + 2; // null section first, name table last
    out.resize(out.size() + qsizetype(count) * entrySize, '\0');
    const auto putEntry = [&](int index, quint64 name, quint64 type, quint64 offset, quint64 size) {
        const qsizetype at = qsizetype(tableOffset) + qsizetype(index) * entrySize;
        w.put(at, 4, name);
        w.put(at + 4, 4, type);
        w.put(at + (is64 ? 24 : 16), word, offset);
        w.put(at + (is64 ? 32 : 20), word, size);
    };
    for (int i = 0; i < sections.size(); ++i)
        putEntry(i + 1, nameOffsets.at(i), 1 /* SHT_PROGBITS */, offsets.at(i),
                 quint64(sections.at(i).contents.size()));
    putEntry(count - 1, namesNameOffset, 3 /* SHT_STRTAB */, namesOffset, quint64(names.size()));

    w.put(is64 ? 0x28 : 0x20, word, tableOffset);
    w.put(is64 ? 0x34 : 0x28, 2, quint64(headerSize));
    w.put(is64 ? 0x3A : 0x2E, 2, quint64(entrySize));
    w.put(is64 ? 0x3C : 0x30, 2, quint64(count));
    // Index of the name table's entry, through which a reader looks up section names.
    w.put(is64 ? 0x3E : 0x32, 2, quint64(count - 1));
    return out;
}
