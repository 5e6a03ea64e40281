// Takes pictures of the main window for people to look at (not a test): at the first start,
// after a crawl of a small site served on loopback, with the options shown, with the sizes of its
// files, its Decisions list, while a large file downloads and after a download in which one file
// failed. Run it through
// scripts/screenshots.sh.
#include "screenshot_main.h"
#include "support/fixture_site.h"
#include "support/test_server.h"
#include "ui/main/app_form.h"
#include "ui/main/line_text_edit.h"
#include "ui_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace pellucor;
using pellucor::test::Save;

bool TakeScreenshots(const QString &outDir) {
    QTemporaryDir home;
    TAppForm form(test::TestStartUpPaths(home));
    form.show();
    bool ok = Save(&form, outDir + QStringLiteral("/main-window-first-start.png"));

    test::FixtureSite site;
    form.Memo1->setPlainText(site.site(QStringLiteral("/")));
    form.Edit6->setText(QStringLiteral("pdf zip"));
    form.BitBtn1->click();
    test::WaitFor([&] { return !form.isRunning(); });
    form.Memo1->setPlainText(site.site(QStringLiteral("/")));
    ok = Save(&form, outDir + QStringLiteral("/main-window.png")) && ok;

    form.CheckBox1->click();
    ok = Save(&form, outDir + QStringLiteral("/main-window-options.png")) && ok;
    form.CheckBox1->click();

    // Sizes asked for: Size and Type beside the addresses, which keep half the list.
    form.CheckSizes1->trigger();
    test::WaitFor([&] { return !form.isRunning(); });
    ok = Save(&form, outDir + QStringLiteral("/main-window-sizes.png")) && ok;

    // The Decisions list, filled by a crawl started while it is open, in a window of its own.
    form.ViewDecisions1->trigger();
    form.BitBtn1->click();
    test::WaitFor([&] { return !form.isRunning(); });
    form.Memo1->setPlainText(site.site(QStringLiteral("/")));
    ok = Save(form.DecisionsDock, outDir + QStringLiteral("/decisions-list.png")) && ok;
    form.ViewDecisions1->trigger();

    // A second crawl adds a page that links a large file on a slow line and one that is gone,
    // so that the lists and their totals are what a crawl shows.
    test::TestServer server;
    server.slow(QStringLiteral("/files/large.zip"), 10 * 1024 * 1024, 64 * 1024, 25);
    server.page(QStringLiteral("/downloads.html"),
                QStringLiteral("<a href=\"files/large.zip\">large</a> "
                               "<a href=\"files/gone.pdf\">gone</a>"));
    form.Memo1->setPlainText(site.site(QStringLiteral("/")) + QLatin1Char('\n') +
                             server.url(QStringLiteral("/downloads.html")));
    form.BitBtn1->click();
    test::WaitFor([&] { return !form.isRunning(); });
    form.ShowErrors1->trigger(); // no box over the picture
    form.Edit5->setText(home.filePath(QStringLiteral("Downloads")));
    form.BitBtn2->click();
    test::WaitFor([&] { return form.StatusPanels[2]->text().contains(QLatin1Char('%')); });
    QTest::qWait(1200);
    ok = Save(&form, outDir + QStringLiteral("/main-window-downloading.png")) && ok;
    test::WaitFor([&] { return !form.isRunning(); }, 60000);
    ok = Save(&form, outDir + QStringLiteral("/main-window-after-download.png")) && ok;
    return ok;
}
