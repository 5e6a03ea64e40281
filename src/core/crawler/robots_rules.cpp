#include "core/crawler/robots_rules.h"

#include "core/text/ascii.h"
#include "core/text/line_list.h"

namespace pellucor {
namespace {

struct Group {
    QStringList agents; // lower case
    QList<std::pair<bool, QString>> rules;
};

} // namespace

RobotsRules RobotsRules::parse(const QString &text, const QString &agent) {
    QList<Group> groups;
    bool inAgents = false; // consecutive User-agent lines open one group
    for (QString line : SplitLines(text)) {
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString field = AsciiLower(line.left(colon).trimmed());
        const QString value = line.mid(colon + 1).trimmed();
        if (field == QLatin1String("user-agent")) {
            if (!inAgents)
                groups.append(Group{});
            groups.last().agents.append(AsciiLower(value));
            inAgents = true;
            continue;
        }
        inAgents = false;
        if (groups.isEmpty())
            continue;
        if (field == QLatin1String("allow") && !value.isEmpty())
            groups.last().rules.append({true, value});
        else if (field == QLatin1String("disallow") && !value.isEmpty())
            groups.last().rules.append({false, value}); // an empty Disallow allows everything
    }

    // The group whose name the agent holds as a product token, the most specific one first.
    const QString lowerAgent = AsciiLower(agent);
    const Group *chosen = nullptr;
    qsizetype chosenLength = -1;
    const Group *any = nullptr;
    for (const Group &group : std::as_const(groups)) {
        for (const QString &name : group.agents) {
            if (name == QLatin1String("*")) {
                if (!any)
                    any = &group;
            } else if (!name.isEmpty() && lowerAgent.contains(name) && name.size() > chosenLength) {
                chosen = &group;
                chosenLength = name.size();
            }
        }
    }
    if (!chosen)
        chosen = any;
    RobotsRules rules;
    if (chosen) {
        for (const auto &[allow, pattern] : chosen->rules)
            rules.m_rules.append({allow, pattern});
    }
    return rules;
}

bool RobotsRules::matches(const QString &pattern, const QString &path) {
    const bool anchored = pattern.endsWith(QLatin1Char('$'));
    const QStringList pieces = (anchored ? pattern.chopped(1) : pattern).split(QLatin1Char('*'));
    // The first piece is a prefix; the others are found left to right, each as early as it
    // can be (which leaves the most room for the rest); "$" wants the last at the very end.
    if (!path.startsWith(pieces.first()))
        return false;
    qsizetype at = pieces.first().size();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (anchored && i == pieces.size() - 1)
            return path.size() - at >= piece.size() && path.endsWith(piece);
        const qsizetype found = path.indexOf(piece, at);
        if (found < 0)
            return false;
        at = found + piece.size();
    }
    return !anchored || at == path.size();
}

std::optional<QString> RobotsRules::disallowing(const QString &pathAndQuery) const {
    const Rule *best = nullptr;
    for (const Rule &rule : m_rules) {
        if (!matches(rule.pattern, pathAndQuery))
            continue;
        if (!best || rule.pattern.size() > best->pattern.size() ||
            (rule.pattern.size() == best->pattern.size() && rule.allow))
            best = &rule;
    }
    if (!best || best->allow)
        return std::nullopt;
    return QStringLiteral("Disallow: ") + best->pattern;
}

} // namespace pellucor
