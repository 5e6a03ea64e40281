#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pellucor::cli {

// One option of a command: the parser reads it and --help shows it from this one row, so an
// option cannot be taken without being listed, nor listed without being taken.
struct Option {
    QString longName;    // "--ext"
    QString shortName;   // "-q"; none for most
    QString placeholder; // what its value stands for ("FILE", "\"EXTS\""); none: a flag
    QString help;        // one or more lines; the first follows the name, the others under it
    // Takes the value ("" for a flag); raises UsageError for one it cannot use.
    std::function<void(const QString &value)> set;

    bool takesValue() const { return !placeholder.isEmpty(); }
};

using OptionTable = std::vector<Option>;

// A flag and an option with a value, with the setter's shape each needs.
Option Flag(const QString &longName, const QString &help, const std::function<void()> &set);
Option Valued(const QString &longName, const QString &placeholder, const QString &help,
              const std::function<void(const QString &)> &set);

// "-h, --help": every table ends with it. The prologue answers it before anything is read.
Option HelpOption();

// True when the arguments ask for the command's help: "--help" or "-h" before any "--".
bool WantsHelp(const QStringList &arguments);

// Walks the arguments of one command. Operands (and everything after "--", and "-" itself) go
// to onOperand; each option to its row's setter, with its value from "--option VALUE" or
// "--option=VALUE". Raises UsageError for an unknown option, a missing value, or a value given
// to a flag.
void ReadArguments(const OptionTable &table, const QStringList &arguments,
                   const std::function<void(const QString &)> &onOperand);

// The rows of from named in names, in that order; a name from does not hold is a mistake in
// the program (std::logic_error).
OptionTable Rows(const OptionTable &from, const QStringList &names);

// The --help lines of the table: names and placeholder, then the help from a fixed column.
QString OptionsHelp(const OptionTable &table);

// The table makeTable builds, its setters writing into a target of their own that lives as
// long as the table: for the help text and for the tests.
template <class Target> OptionTable DetachedTable(OptionTable (*makeTable)(Target &)) {
    auto target = std::make_shared<Target>();
    OptionTable table = makeTable(*target);
    for (Option &row : table)
        row.set = [target, set = std::move(row.set)](const QString &value) {
            set(value);
        };
    return table;
}

} // namespace pellucor::cli
