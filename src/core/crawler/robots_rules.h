#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pellucor {

// The rules of one site's robots.txt that apply to one agent: the group naming a product token
// found in the agent (the longest such name), else the "*" group. A path is disallowed by the
// longest pattern that matches it; an Allow wins a tie. Patterns take "*" (any run of
// characters) and a final "$" (the end of the path).
class RobotsRules {
public:
    RobotsRules() = default; // allows everything
    static RobotsRules parse(const QString &text, const QString &agent);

    // The rule that disallows pathAndQuery ("Disallow: /private/"), or none when it may be
    // fetched.
    std::optional<QString> disallowing(const QString &pathAndQuery) const;

private:
    struct Rule {
        bool allow = false;
        QString pattern;
    };
    static bool matches(const QString &pattern, const QString &path);
    QList<Rule> m_rules;
};

} // namespace pellucor
