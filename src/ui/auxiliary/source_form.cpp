/*
 * Shows a page's source as read-only text in a window of its own, with the address as title. The
 * constructor fills the view from the text it was given and keeps that text as a member. The
 * button replaces the view's content with a re-decoded version of the kept text, and the context
 * menu offers copying and selecting.
 */
#include "ui/auxiliary/source_form.h"

#include "core/text/ansi_as_utf8.h"
#include "ui/main/ui_fonts.h"

#include <QAction>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace pellucor {
namespace {

QFont SourceFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt tries the families in order and takes the next when one is not installed; the style hint
    // guides the fallback if none is.
    font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("Noto Mono"),
                      QStringLiteral("Monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    return font;
}

} // namespace

// Qt::Window makes this a separate top-level window even with a parent, which still owns it.
// Closing deletes it, so it must be created with new.
TSourceForm::TSourceForm(const QString &url, const QString &sourceText, QWidget *parent)
    : QWidget(parent, Qt::Window), m_sourceText(sourceText) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(UiFont(11));
    setWindowTitle(url);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(33);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(3, 3, 3, 3);
    BitBtn2 = new QPushButton(QStringLiteral("UTF8 to ANSI"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFixedSize(102, 27);
    bar->addWidget(BitBtn2);
    bar->addStretch(1);
    layout->addWidget(Panel1);

    // A plain text view: a page that begins like rich text is still shown as its characters.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(SourceFont());
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keeps selection by mouse and keyboard working, which Copy depends on, without allowing
    // edits.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setPlainText(m_sourceText);
    layout->addWidget(Memo1, 1);

    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"), this, &TSourceForm::Copy1Click);
    SelectAll1 =
        PopupMenu1->addAction(QStringLiteral("Select All"), this, &TSourceForm::SelectAll1Click);
    // Replaces the text view's built-in context menu with the signal handled below.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // Updated each time the menu opens, so Copy is greyed out while nothing is selected.
        Copy1->setEnabled(Memo1->textCursor().hasSelection());
        // For a scroll area the position is relative to the viewport, so the viewport does the
        // mapping to the screen.
        PopupMenu1->popup(Memo1->viewport()->mapToGlobal(position));
    });
    connect(BitBtn2, &QPushButton::clicked, this, &TSourceForm::BitBtn2Click);

    // Client area 522 x 323, centred on the screen.
    resize(522, 323);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSourceForm::BitBtn2Click() {
    // Decodes the kept original, not what the view shows, so a second click does not decode the
    // text twice.
    Memo1->setPlainText(RedecodeAnsiAsUtf8(m_sourceText));
}

void TSourceForm::Copy1Click() {
    Memo1->copy();
}

void TSourceForm::SelectAll1Click() {
    Memo1->selectAll();
}

} // namespace pellucor
