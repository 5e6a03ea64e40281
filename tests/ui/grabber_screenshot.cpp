// Takes a picture of the URL grabber window for people to look at (not a test): after a grab of
// a small page served on loopback, with the scope the window opens with. Run it through
// scripts/screenshots.sh.
#include "screenshot_main.h"
#include "support/fixture_site.h"
#include "ui/grabber/url_grabber_form.h"
#include "ui/main/app_form.h"
#include "ui/main/line_text_edit.h"
#include "ui_test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pellucor;
using pellucor::test::Save;

bool TakeScreenshots(const QString &outDir) {
    QTemporaryDir home;
    TAppForm form(test::TestStartUpPaths(home));
    form.show();

    test::FixtureSite site;
    form.URLGrabber1->trigger();
    auto *grabber = form.findChild<TFormURLGrabber *>();
    grabber->Edit1->setText(site.site(QStringLiteral("/")));
    grabber->Edit2->setText(QStringLiteral("html"));
    form.Memo1->clear();
    grabber->Button1->click();
    test::WaitFor([&] { return !grabber->isRunning(); });
    grabber->raise();
    grabber->activateWindow();
    return Save(grabber, outDir + QStringLiteral("/grabber-window.png"));
}
