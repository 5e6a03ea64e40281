// Takes pictures of the page source viewer, the feedback form and the about box for people to
// look at (not a test). Run it with the output folder as its argument.
#include "core/app/app_identity.h"
#include "core/text/windows1252.h"
#include "screenshot_main.h"
#include "ui/auxiliary/about_box.h"
#include "ui/auxiliary/feedback_form.h"
#include "ui/auxiliary/limited_text_edit.h"
#include "ui/auxiliary/mood_panel.h"
#include "ui/auxiliary/source_form.h"

#include <QApplication>
#include <QLineEdit>

using namespace pellucor;
using pellucor::test::Save;

namespace {

// UTF-8 bytes, written as escapes, with umlauts, a dash and a euro sign, so that the two readings
// of the page look different. The literal is split after \x9F because a hex escape takes in every
// hex digit that follows, and the e of the next word is one.
const char kPage[] =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"de\">\r\n"
    "<head>\r\n"
    "  <meta charset=\"utf-8\">\r\n"
    "  <title>Gr\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln \xE2\x80\x93 Downloads</title>\r\n"
    "  <link rel=\"stylesheet\" href=\"/css/site.css\">\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "  <h1>Downloads</h1>\r\n"
    "  <ul>\r\n"
    "    <li><a href=\"/files/handbuch.pdf\">Handbuch (PDF, 2,4 MB)</a></li>\r\n"
    "    <li><a href=\"/files/beispiele.zip\">Beispiele f\xC3\xBCr Einsteiger</a></li>\r\n"
    "    <li><a href=\"/files/preisliste.xlsx\">Preisliste \xE2\x82\xAC 2026</a></li>\r\n"
    "  </ul>\r\n"
    "  <p>Letzte \xC3\x84nderung: 14.12.2026 \xE2\x80\x94 a very long line that keeps going to "
    "show that the viewer never wraps and scrolls sideways instead ....................</p>\r\n"
    "</body>\r\n"
    "</html>\r\n";

} // namespace

// Save stands to the left of && so that it runs even when ok is already false. One failed picture
// makes the result false but does not stop the later ones.
bool TakeScreenshots(const QString &outDir) {
    InitAppIdentity(QCoreApplication::applicationFilePath());
    bool ok = true;

    // A UTF-8 page as the decoder's 1252 fallback shows it.
    TSourceForm source(QStringLiteral("https://www.example.test/downloads/"),
                       DecodeWindows1252(QByteArray(kPage)));
    source.show();
    ok = Save(&source, outDir + QStringLiteral("/source-viewer.png")) && ok;
    // Converts the text inside the same window, so the second picture shows the same page read as
    // UTF-8.
    source.BitBtn2Click();
    ok = Save(&source, outDir + QStringLiteral("/source-viewer-utf8.png")) && ok;

    // Made on the heap and never closed here, so it has to be deleted below.
    auto *feedback = new TFeedbackForm;
    feedback->show();
    // Selects the mood directly, without a mouse click, so the picture shows a chosen panel.
    feedback->Panel4->setSelected(true);
    feedback->Memo1->setPlainText(
        QStringLiteral("The crawl found every PDF of our intranet in a minute.\n\n"
                       "Could the File List show the size of each file?"));
    feedback->Edit1->setText(QStringLiteral("someone@example.org"));
    ok = Save(feedback, outDir + QStringLiteral("/feedback-form.png")) && ok;
    delete feedback;

    TAboutBox about;
    about.show();
    ok = Save(&about, outDir + QStringLiteral("/about-box.png"), 2500) && ok;
    return ok;
}
