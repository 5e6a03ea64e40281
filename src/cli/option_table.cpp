/*
 * Builds option rows, reads a command line by them and prints them as help. Each row carries its
 * own setter, so the reader knows nothing of what an option means: it finds the row by name, works
 * out the value and calls the setter. Tables are plain vectors of copyable rows, which lets one
 * command borrow rows from another's table.
 */
#include "cli/option_table.h"

#include "cli/usage_error.h"

#include <stdexcept>

namespace pellucor::cli {
namespace {

// Where the help of every option begins, the same in every command.
constexpr qsizetype kHelpColumn = 31;

// The result points into table and is valid only while that table is unchanged. The check for an
// empty short name keeps rows without one from matching an empty name.
const Option *FindOption(const OptionTable &table, const QString &name) {
    for (const Option &row : table) {
        if (row.longName == name || (!row.shortName.isEmpty() && row.shortName == name))
            return &row;
    }
    return nullptr;
}

} // namespace

Option Flag(const QString &longName, const QString &help, const std::function<void()> &set) {
    // Wraps the setter to fit the common shape; the text it is passed for a flag is empty and is
    // dropped.
    return {longName, {}, {}, help, [set](const QString &) {
                set();
            }};
}

Option Valued(const QString &longName, const QString &placeholder, const QString &help,
              const std::function<void(const QString &)> &set) {
    return {longName, {}, placeholder, help, set};
}

Option HelpOption() {
    // Never set: WantsHelp answers it before the table is read.
    return {QStringLiteral("--help"),
            QStringLiteral("-h"),
            {},
            QStringLiteral("show this help"),
            [](const QString &) {
            }};
}

bool WantsHelp(const QStringList &arguments) {
    const Option help = HelpOption();
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == help.longName || argument == help.shortName)
            return true;
    }
    return false;
}

void ReadArguments(const OptionTable &table, const QStringList &arguments,
                   const std::function<void(const QString &)> &onOperand) {
    bool operandsOnly = false;
    for (qsizetype next = 0; next < arguments.size();) {
        const QString argument = arguments.at(next++);
        if (operandsOnly || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            onOperand(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            operandsOnly = true;
            continue;
        }
        // Only long options are split, and at the first "=": "--ext=a=b" gives the name "--ext"
        // and the value "a=b". A short option with "=" is looked up whole.
        const qsizetype equals =
            argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals > 0 ? argument.left(equals) : argument;
        const Option *row = FindOption(table, name);
        if (!row)
            throw UsageError(QStringLiteral("Unknown option %1.").arg(argument));
        QString value;
        // Tests for the sign, not for a non-empty value: "--ext=" passes an empty text on, and a
        // flag followed by "=" is refused even with nothing behind it.
        if (equals > 0) {
            if (!row->takesValue())
                throw UsageError(QStringLiteral("Option %1 takes no value.").arg(name));
            value = argument.mid(equals + 1);
        } else if (row->takesValue()) {
            if (next >= arguments.size())
                throw UsageError(QStringLiteral("Option %1 needs a value.").arg(name));
            // The next argument is taken as it is, even with a leading dash, so "--min-size -5"
            // passes "-5".
            value = arguments.at(next++);
        }
        // Called during the walk: a repeated option calls its setter again, and the options before
        // a faulty one have already taken effect when the error is raised.
        row->set(value);
    }
}

OptionTable Rows(const OptionTable &from, const QStringList &names) {
    OptionTable rows;
    for (const QString &name : names) {
        const Option *row = FindOption(from, name);
        if (!row)
            throw std::logic_error("no such option: " + name.toStdString());
        rows.push_back(*row);
    }
    return rows;
}

QString OptionsHelp(const OptionTable &table) {
    QString text;
    for (const Option &row : table) {
        QString names = QStringLiteral("  ");
        if (!row.shortName.isEmpty())
            names += row.shortName + QStringLiteral(", ");
        names += row.longName;
        if (row.takesValue())
            names += QLatin1Char(' ') + row.placeholder;
        const QStringList lines = row.help.split(QLatin1Char('\n'));
        // "  -h, --help" has 12 characters and is padded to 30; with the blank the help starts
        // after 31. Longer names are not cut but push their first help line to the right.
        text += names.leftJustified(kHelpColumn - 1) + QLatin1Char(' ') + lines.constFirst() +
                QLatin1Char('\n');
        for (qsizetype index = 1; index < lines.size(); ++index)
            text += QString(kHelpColumn, QLatin1Char(' ')) + lines.at(index) + QLatin1Char('\n');
    }
    return text;
}

} // namespace pellucor::cli
