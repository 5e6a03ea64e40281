#include "core/crawler/robots_rules.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor;

TEST(RobotsRules, TheAgentsGroupDecidesByTheLongestMatchingRule) {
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
    const QString browser = QStringLiteral("Mozilla/5.0 (X11) Chrome/87.0");
    const struct {
        QString agent;
        QString path;
        std::optional<QString> rule;
    } cases[] = {
        {browser, "/", std::nullopt},
        {browser, "/private/x.html", QStringLiteral("Disallow: /private/")},
        {browser, "/private/open.html", std::nullopt}, // the longer Allow wins
        {browser, "/run.cgi", QStringLiteral("Disallow: /*.cgi$")},
        {browser, "/run.cgi?x=1", std::nullopt}, // "$" ends the path
        {browser, "/axxb/c/d", QStringLiteral("Disallow: /a*b/c")},
        {browser, "/ab/c", QStringLiteral("Disallow: /a*b/c")},
        {browser, "/a/c", std::nullopt},
        {browser, "/bot/x", std::nullopt},
        // A group named by a product token of the agent replaces "*", the longest name first.
        {"ExampleBot/2.1", "/bot/x", QStringLiteral("Disallow: /bot/")},
        {"ExampleBot/2.1", "/private/x", std::nullopt},
        {"examplebot-news/1", "/news/a", QStringLiteral("Disallow: /news/")},
        {"examplebot-news/1", "/bot/a", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RobotsRules::parse(text, c.agent).disallowing(c.path), c.rule)
            << c.agent.toStdString() << " " << c.path.toStdString();
}

TEST(RobotsRules, NothingOrNonsenseAllowsEverything) {
    for (const QString &text :
         {QString(), QStringLiteral("<html>not found</html>"), QStringLiteral("Disallow: /\n"),
          QStringLiteral("User-agent: somebot\nDisallow: /\n")})
        EXPECT_EQ(RobotsRules::parse(text, QStringLiteral("Mozilla/5.0")).disallowing("/x"),
                  std::nullopt)
            << text.toStdString();
    EXPECT_EQ(RobotsRules().disallowing("/x"), std::nullopt);
    EXPECT_EQ(RobotsRules::parse(QStringLiteral("User-agent: *\nDisallow: /\n"),
                                 QStringLiteral("Mozilla/5.0"))
                  .disallowing("/anything"),
              QStringLiteral("Disallow: /"));
}
