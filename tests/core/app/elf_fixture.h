#pragma once

#include <QByteArray>
#include <QList>

// Builds a minimal ELF file (header, section contents, name table, section header table) that
// carries the given sections, so tests can hand the version data reader files of every shape
// without a compiler or linker.
struct ElfSection {
    QByteArray name;
    QByteArray contents;
};

enum class ElfClass { Elf32, Elf64 };
enum class ElfByteOrder { Little, Big };

QByteArray MakeElf(const QList<ElfSection> &sections, ElfClass elfClass = ElfClass::Elf64,
                   ElfByteOrder byteOrder = ElfByteOrder::Little);
