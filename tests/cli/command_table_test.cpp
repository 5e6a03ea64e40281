// The commands' option tables: the parser reads every option as its row says, --help lists
// exactly the rows, and the exit statuses read the same in the code, --help and README.md.
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/option_table.h"
#include "cli/usage_error.h"
#include "cli_process.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <optional>

using namespace pellucor::cli;
using pellucor::test::CliRun;
using pellucor::test::RunCli;

namespace {

// One call of a row's setter: the row's long name, whichever name was on the command line, and the
// value handed over.
struct Seen {
    QString option;
    QString value;
};

// The table with every setter replaced by one that notes what it was given.
OptionTable Recording(OptionTable table, QList<Seen> &seen) {
    // The table came in by value, so the caller's rows keep their real setters. The new setters
    // hold a reference to seen, which must outlive the returned table.
    for (Option &row : table)
        row.set = [&seen, name = row.longName](const QString &value) {
            seen.append({name, value});
        };
    return table;
}

// What ReadArguments made of the arguments: the options set, the operands, or the usage error.
struct Reading {
    QList<Seen> options;
    QStringList operands;
    std::optional<QString> error;
};

// Setters write straight into reading.options, so whatever was set before a usage error is still
// there afterwards. That lets the tests check that a refused argument set nothing.
Reading Read(const OptionTable &table, const QStringList &arguments) {
    Reading reading;
    try {
        ReadArguments(Recording(table, reading.options), arguments,
                      [&reading](const QString &operand) { reading.operands.append(operand); });
    } catch (const UsageError &error) {
        reading.error = error.message();
    }
    return reading;
}

QString Describe(const Reading &reading) {
    QStringList parts;
    for (const Seen &seen : reading.options)
        parts.append(seen.option + QLatin1Char('=') + seen.value);
    parts.append(QStringLiteral("operands: ") + reading.operands.join(QLatin1Char(' ')));
    if (reading.error)
        parts.append(QStringLiteral("error: ") + *reading.error);
    return parts.join(QStringLiteral("; "));
}

// Asks the real program, not the linked code. A wrong exit status is recorded as a failure, but
// the test goes on with whatever was printed.
QString HelpOf(const QString &command) {
    const CliRun run = RunCli({command, QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << command.toStdString() << "\n" << run.err.toStdString();
    return QString::fromUtf8(run.out);
}

// Turns each run of blanks and line breaks into one blank, so a paragraph wrapped over several
// lines can be compared as a single line.
QString Collapsed(const QString &text) {
    return text.simplified();
}

} // namespace

// Feeds the parser small command lines built from each row and checks three things: which setter
// ran, what value it got, and that the operand next to the option was left alone. The setters only
// record, so no command is carried out.
TEST(CliOptionTable, EveryOptionOfEveryCommandIsReadAsItsRowSays) {
    const QString operand = QStringLiteral("http://a.test/");
    for (const Command &command : Commands()) {
        const CommandInfo info = command.info();
        const std::string name = info.name.toStdString();
        for (const Option &row : info.options) {
            if (row.longName == QLatin1String("--help"))
                continue; // answered before the table is read
            const std::string label = name + " " + row.longName.toStdString();
            QStringList names = {row.longName};
            if (!row.shortName.isEmpty())
                names.append(row.shortName);
            // The short name must lead to the same row, so the checks below expect row.longName
            // for both names.
            for (const QString &option : std::as_const(names)) {
                if (row.takesValue()) {
                    // "--opt VALUE", "--opt=VALUE" (long names only), a value that looks like an
                    // option, and an empty one.
                    struct Form {
                        QStringList arguments;
                        QString value;
                    };
                    // An option that needs a value takes the next argument even if it starts with
                    // a dash: "-x" here is the value, not an unknown option.
                    QList<Form> forms = {
                        {{option, QStringLiteral("v1"), operand}, QStringLiteral("v1")},
                        {{option, QStringLiteral("-x"), operand}, QStringLiteral("-x")},
                    };
                    if (option.startsWith(QLatin1String("--"))) {
                        // Only the first equals sign separates name and value: "--opt=v=2" gives
                        // "v=2".
                        forms.append(
                            {{option + QStringLiteral("=v=2"), operand}, QStringLiteral("v=2")});
                        // Nothing after the equals sign is an empty value, not a missing one, so
                        // the operand that follows must not be taken in its place.
                        forms.append({{option + QLatin1Char('='), operand}, QString()});
                    }
                    for (const Form &form : std::as_const(forms)) {
                        const Reading reading = Read(info.options, form.arguments);
                        // These two are assertions because the checks after them read
                        // options.at(0), which needs an entry to be there.
                        ASSERT_FALSE(reading.error)
                            << label << ": " << Describe(reading).toStdString();
                        ASSERT_EQ(reading.options.size(), 1) << label;
                        EXPECT_EQ(reading.options.at(0).option, row.longName) << label;
                        EXPECT_EQ(reading.options.at(0).value, form.value) << label;
                        EXPECT_EQ(reading.operands, QStringList{operand}) << label;
                    }
                    // The option comes last here, so no argument is left to be its value. The
                    // parser must report that without calling the setter.
                    const Reading missing = Read(info.options, {operand, option});
                    EXPECT_EQ(missing.error, QStringLiteral("Option %1 needs a value.").arg(option))
                        << label << ": " << Describe(missing).toStdString();
                    EXPECT_TRUE(missing.options.isEmpty()) << label;
                } else {
                    // The operand follows the flag directly, which shows that a flag does not
                    // swallow the next argument as a value.
                    const Reading reading = Read(info.options, {option, operand});
                    ASSERT_FALSE(reading.error) << label << ": " << Describe(reading).toStdString();
                    ASSERT_EQ(reading.options.size(), 1) << label;
                    EXPECT_EQ(reading.options.at(0).option, row.longName) << label;
                    EXPECT_EQ(reading.operands, QStringList{operand}) << label;
                    if (option.startsWith(QLatin1String("--"))) {
                        // A flag given a value would drop the value unseen.
                        const Reading valued =
                            Read(info.options, {option + QStringLiteral("=no"), operand});
                        EXPECT_EQ(valued.error,
                                  QStringLiteral("Option %1 takes no value.").arg(option))
                            << label << ": " << Describe(valued).toStdString();
                        EXPECT_TRUE(valued.options.isEmpty()) << label;
                    }
                }
            }
        }

        // What no row names, and what is an operand whatever it looks like.
        struct Case {
            QStringList arguments;
            QStringList operands;
            QString error;
        };
        // An empty error means the line must be accepted. A lone "-" is an operand, and after "--"
        // even "--help" and "-q" are operands. The unknown names are tried on each command's
        // table, so a command that gained a -Z option would need another letter here.
        const Case cases[] = {
            {{QStringLiteral("--no-such-option"), operand},
             {},
             QStringLiteral("Unknown option --no-such-option.")},
            {{QStringLiteral("--no-such=1")}, {}, QStringLiteral("Unknown option --no-such=1.")},
            {{QStringLiteral("-Z")}, {}, QStringLiteral("Unknown option -Z.")},
            {{QStringLiteral("-"), operand}, {QStringLiteral("-"), operand}, {}},
            {{QStringLiteral("--"), QStringLiteral("--help"), QStringLiteral("-q")},
             {QStringLiteral("--help"), QStringLiteral("-q")},
             {}},
        };
        for (const Case &c : cases) {
            const Reading reading = Read(info.options, c.arguments);
            // A reading without an error becomes an empty string, so accepted and refused lines go
            // through the same comparison.
            EXPECT_EQ(reading.error.value_or(QString()), c.error)
                << name << ": " << Describe(reading).toStdString();
            // Operands are compared for accepted lines only; what was gathered before an error is
            // left open.
            if (c.error.isEmpty()) {
                EXPECT_EQ(reading.operands, c.operands) << name;
            }
            EXPECT_TRUE(reading.options.isEmpty()) << name;
        }
    }
}

// Checks the shape of the tables themselves, without parsing: well-formed names, a help text and a
// setter in each row, and no name used twice within a command.
TEST(CliOptionTable, EachTableNamesEveryOptionOnceAndEndsWithHelp) {
    static const QRegularExpression longForm(QStringLiteral("^--[a-z][a-z0-9-]*$"));
    static const QRegularExpression shortForm(QStringLiteral("^-[a-zA-Z]$"));
    for (const Command &command : Commands()) {
        const CommandInfo info = command.info();
        const std::string name = info.name.toStdString();
        ASSERT_FALSE(info.options.empty()) << name;
        EXPECT_EQ(info.options.back().longName, QStringLiteral("--help")) << name;
        // The set is new for each command, so two commands may use the same option name, but one
        // command may not.
        QSet<QString> names;
        for (const Option &row : info.options) {
            const std::string label = name + " " + row.longName.toStdString();
            EXPECT_TRUE(longForm.match(row.longName).hasMatch()) << label;
            EXPECT_FALSE(row.help.trimmed().isEmpty()) << label;
            EXPECT_TRUE(row.set) << label;
            for (const QString &option : {row.longName, row.shortName}) {
                // An absent short name is an empty string; without this skip, the second row
                // lacking one would count as a duplicate.
                if (option.isEmpty())
                    continue;
                EXPECT_FALSE(names.contains(option)) << label << ": " << option.toStdString();
                names.insert(option);
            }
            if (!row.shortName.isEmpty()) {
                EXPECT_TRUE(shortForm.match(row.shortName).hasMatch()) << label;
            }
        }
    }
}

// Calls the rows' real setters, unlike the parsing test above, because the number check is made
// there and not in ReadArguments.
TEST(CliOptionTable, NumericOptionsRefuseWhatIsNotANumber) {
    // A placeholder that promises a number is read as one by the row's own setter.
    const QSet<QString> numeric = {QStringLiteral("N"), QStringLiteral("MS"),
                                   QStringLiteral("BYTES"), QStringLiteral("BYTES[/SECONDS]")};
    int checked = 0;
    for (const Command &command : Commands()) {
        const CommandInfo info = command.info();
        for (const Option &row : info.options) {
            if (!numeric.contains(row.placeholder))
                continue;
            const std::string label = info.name.toStdString() + " " + row.longName.toStdString();
            try {
                // The text starts with digits on purpose: a setter that read only the leading
                // number would accept it as 12.
                row.set(QStringLiteral("12k"));
                // Reached only when the setter did not throw, which is the failure this test looks
                // for.
                ADD_FAILURE() << label << " took 12k";
            } catch (const UsageError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("'12k' is not a valid integer value"))
                    << label;
            }
            ++checked;
        }
    }
    // If the placeholders were renamed, the loop would skip the rows and the test would pass
    // without checking anything. This lower bound makes that show.
    EXPECT_GE(checked, 10); // the time-outs, --connections, the sizes, --delay
}

// Compares the help in two ways: the program's output must equal HelpText to the character, and
// the option lines found in it must match the table's rows. The second check would catch HelpText
// itself leaving out a row.
TEST(CliOptionTable, EachHelpListsExactlyTheTableOptions) {
    // An option line: two blanks, "-x, " for a short name, the long name, its placeholder.
    static const QRegularExpression optionLine(
        QStringLiteral("^  (?:(-[a-zA-Z]), )?(--[a-z][a-z0-9-]*)(?= |$)"));
    for (const Command &command : Commands()) {
        const CommandInfo info = command.info();
        const QString help = HelpOf(info.name);
        EXPECT_EQ(help, HelpText(info)) << info.name.toStdString();
        QStringList listed;
        for (const QString &line : help.split(QLatin1Char('\n'))) {
            // The name must be followed by a blank or the end of the line. Lines that do not have
            // this form, such as headings, are passed over.
            const QRegularExpressionMatch match = optionLine.match(line);
            if (!match.hasMatch())
                continue;
            // Written as "-x --name", or just "--name" without a short name; the expected list
            // below is built in the same form.
            listed.append(match.captured(1).isEmpty()
                              ? match.captured(2)
                              : match.captured(1) + QLatin1Char(' ') + match.captured(2));
            // The placeholder shown is the one the parser asks a value for.
            const Option *row = nullptr;
            // The pointer refers into info.options, which lives until the end of this command's
            // turn.
            for (const Option &candidate : info.options) {
                if (candidate.longName == match.captured(2))
                    row = &candidate;
            }
            // Stops the test when the help shows an option that no row has, before row is used.
            ASSERT_NE(row, nullptr) << line.toStdString();
            EXPECT_TRUE(line.contains(row->longName + (row->takesValue()
                                                           ? QLatin1Char(' ') + row->placeholder
                                                           : QString())))
                << line.toStdString();
        }
        QStringList expected;
        for (const Option &row : info.options)
            expected.append(row.shortName.isEmpty()
                                ? row.longName
                                : row.shortName + QLatin1Char(' ') + row.longName);
        // Comparing the lists checks order as well, so a missing, repeated or moved option line
        // fails.
        EXPECT_EQ(listed, expected) << info.name.toStdString();
    }
}

// Looks for a whole line per command: two blanks, the name, one or more blanks, the summary. The
// width of the name column may therefore change freely.
TEST(CliOptionTable, TheProgramUsageListsEveryCommand) {
    const CliRun run = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    const QString usage = QString::fromUtf8(run.out);
    for (const Command &command : Commands()) {
        const CommandInfo info = command.info();
        // Both texts are escaped, so a full stop or bracket in a summary matches only itself.
        EXPECT_TRUE(
            usage.contains(QRegularExpression(QStringLiteral("\n  %1 +%2\n")
                                                  .arg(QRegularExpression::escape(info.name),
                                                       QRegularExpression::escape(info.summary)))))
            << usage.toStdString();
    }
}

// Holds three descriptions of the exit statuses together: the table in README.md, the commands'
// exits lists and the printed help. Changing a status or its meaning in the code means changing
// the README too.
TEST(CliExitStatus, ReadmeAndEveryHelpSayWhatTheCodeReturns) {
    QFile readmeFile(QStringLiteral(PELLUCOR_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readmeFile.open(QIODevice::ReadOnly));
    const QStringList readme = QString::fromUtf8(readmeFile.readAll()).split(QLatin1Char('\n'));

    // The table: "| status | `crawl` | ... |", a rule line, then one row per status.
    const auto cells = [](const QString &line) {
        // The bars at both ends of a row produce an empty first and last part, which are cut off:
        // "| 0 | done | - |" splits into five parts, of which "0", "done" and "-" remain. A bar
        // inside a cell would be taken as a separator.
        QStringList parts = line.split(QLatin1Char('|'));
        parts = parts.mid(1, parts.size() - 2);
        for (QString &part : parts)
            part = part.trimmed().remove(QLatin1Char('`'));
        return parts;
    };
    // Stays -1 when no line starts the table; if several do, the last one counts.
    qsizetype header = -1;
    for (qsizetype index = 0; index < readme.size(); ++index) {
        if (readme.at(index).startsWith(QLatin1String("| status |")))
            header = index;
    }
    ASSERT_GE(header, 0) << "no exit status table in README.md";
    const QStringList columns = cells(readme.at(header)).mid(1);
    QStringList commands;
    for (const Command &command : Commands())
        commands.append(command.info().name);
    // The columns must also be in the order of Commands(), because the loop below finds a column's
    // command by its position.
    EXPECT_EQ(columns, commands);

    QList<int> statuses;
    QHash<int, QStringList> rows;
    // Starts two lines down to skip the rule line and ends at the first line that does not begin
    // with a bar.
    for (qsizetype index = header + 2;
         index < readme.size() && readme.at(index).startsWith(QLatin1Char('|')); ++index) {
        const QStringList row = cells(readme.at(index));
        // Each row needs a cell per command plus the status itself; with two commands that makes
        // three.
        ASSERT_EQ(row.size(), columns.size() + 1) << readme.at(index).toStdString();
        statuses.append(row.at(0).toInt());
        // A status listed twice keeps only its later row here, but statuses holds both entries, so
        // the comparison below still notices.
        rows.insert(row.at(0).toInt(), row.mid(1));
    }
    QList<int> expectedStatuses;
    for (const ExitStatus status : kAllExitStatuses)
        expectedStatuses.append(ExitCode(status));
    // The README must list all the statuses in kAllExitStatuses, in that order, and no others.
    EXPECT_EQ(statuses, expectedStatuses);

    for (qsizetype column = 0; column < columns.size(); ++column) {
        const CommandInfo info = Commands().at(static_cast<size_t>(column)).info();
        const std::string name = info.name.toStdString();
        for (const ExitStatus status : kAllExitStatuses) {
            // A status the command gives no meaning for must appear in the README as "-", not as
            // an empty cell.
            QString meaning = QStringLiteral("-");
            for (const ExitMeaning &exit : info.exits) {
                if (exit.status == status)
                    meaning = exit.meaning;
            }
            // A status without a row gives an empty text here, so it fails the comparison instead
            // of reading past a list.
            EXPECT_EQ(rows.value(ExitCode(status)).value(column), meaning)
                << name << " status " << ExitCode(status);
        }

        // --help: "Exit status: 0 ...; 1 ...", every status of the command and no other.
        const QString help = Collapsed(HelpOf(info.name));
        const qsizetype start = help.indexOf(QLatin1String("Exit status: "));
        ASSERT_GE(start, 0) << name;
        // Skips the 13 characters of "Exit status: " and takes everything up to the end, so this
        // paragraph has to be the last one in the help.
        const QString paragraph = help.mid(start + 13);
        QStringList expected;
        for (const ExitMeaning &exit : info.exits)
            expected.append(QString::number(ExitCode(exit.status)) + QLatin1Char(' ') +
                            exit.meaning);
        // Two statuses would read "0 done; 1 failed.", in the order of the command's exits, with
        // the full stop only at the end.
        EXPECT_EQ(paragraph, expected.join(QStringLiteral("; ")) + QLatin1Char('.')) << name;
    }
}
