/*
 * Checks which rule of a robots.txt text, if any, forbids a path to a given agent. The text is
 * parsed for one agent, which picks the group that applies, and the result is then asked about a
 * path. The answer is the text of the deciding Disallow rule, or nothing when the path is allowed.
 */
#include "core/crawler/robots_rules.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(RobotsRules, TheAgentsGroupDecidesByTheLongestMatchingRule) {
    // Three groups: one for all agents, one shared by the two agent lines that follow each other,
    // and one for examplebot-news. Line ends, letter case and a trailing remark vary on purpose of
    // the parse, and the empty Disallow forbids nothing.
    const QString text = QStringLiteral("User-agent: *\r\n"
                                        "Disallow: /private/   # staff only\n"
                                        "Allow: /private/open\n"
                                        "Disallow: /*.cgi$\n"
                                        "Disallow: /a*b/c\n"
                                        "Disallow:\n"
                                        "\n"
                                        "User-agent: otherbot\n"
                                        "User-Agent: ExampleBot\n"
                                        "disallow: /bot/\n"
                                        "\n"
                                        "User-agent: examplebot-news\n"
                                        "Disallow: /news/\n");
    // Has no product token that names a group, so the group of "*" applies to it.
    const QString browser = QStringLiteral("Mozilla/5.0 (X11) Chrome/87.0");
    // The expected rule comes without its remark and with a capital D, even where the text has
    // disallow. For /private/open.html both /private/ with 9 characters and /private/open with 13
    // match, so the Allow decides. A star may stand for nothing, as in /ab/c, but /a/c has no b.
    // Groups are not added up: ExampleBot may read /private/x, and examplebot-news may read
    // /bot/a.
    const struct {
        QString agent;
        QString path;
        std::optional<QString> rule;
    } cases[] = {
        {browser, QStringLiteral("/"), std::nullopt},
        {browser, QStringLiteral("/private/x.html"), QStringLiteral("Disallow: /private/")},
        {browser, QStringLiteral("/private/open.html"), std::nullopt}, // the longer Allow wins
        {browser, QStringLiteral("/run.cgi"), QStringLiteral("Disallow: /*.cgi$")},
        {browser, QStringLiteral("/run.cgi?x=1"), std::nullopt}, // "$" ends the path
        {browser, QStringLiteral("/axxb/c/d"), QStringLiteral("Disallow: /a*b/c")},
        {browser, QStringLiteral("/ab/c"), QStringLiteral("Disallow: /a*b/c")},
        {browser, QStringLiteral("/a/c"), std::nullopt},
        {browser, QStringLiteral("/bot/x"), std::nullopt},
        // A group named by a product token of the agent replaces "*", the longest name first.
        {QStringLiteral("ExampleBot/2.1"), QStringLiteral("/bot/x"),
         QStringLiteral("Disallow: /bot/")},
        {QStringLiteral("ExampleBot/2.1"), QStringLiteral("/private/x"), std::nullopt},
        {QStringLiteral("examplebot-news/1"), QStringLiteral("/news/a"),
         QStringLiteral("Disallow: /news/")},
        {QStringLiteral("examplebot-news/1"), QStringLiteral("/bot/a"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RobotsRules::parse(text, c.agent).disallowing(c.path), c.rule)
            << c.agent.toStdString() << " " << c.path.toStdString();
}

TEST(RobotsRules, NothingOrNonsenseAllowsEverything) {
    // In turn: no text, a page that is no rules file, a rule before any agent line, and a group
    // meant for another agent.
    for (const QString &text :
         {QString(), QStringLiteral("<html>not found</html>"), QStringLiteral("Disallow: /\n"),
          QStringLiteral("User-agent: somebot\nDisallow: /\n")})
        EXPECT_EQ(RobotsRules::parse(text, QStringLiteral("Mozilla/5.0"))
                      .disallowing(QStringLiteral("/x")),
                  std::nullopt)
            << text.toStdString();
    EXPECT_EQ(RobotsRules().disallowing(QStringLiteral("/x")), std::nullopt);
    // The counterpart to the cases above: the same rule does forbid everything once it stands in a
    // group that applies.
    EXPECT_EQ(RobotsRules::parse(QStringLiteral("User-agent: *\nDisallow: /\n"),
                                 QStringLiteral("Mozilla/5.0"))
                  .disallowing(QStringLiteral("/anything")),
              QStringLiteral("Disallow: /"));
}
