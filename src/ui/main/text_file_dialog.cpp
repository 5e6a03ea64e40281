/*
 * Extends Qt's widget-based file dialog with a labelled encoding box in an extra row of its grid.
 * The position in that box is the only record of the choice: encoding() and setEncoding()
 * translate between it and the enum.
 */
#include "ui/main/text_file_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace pellucor {

TextFileDialog::TextFileDialog(QWidget *parent, AcceptMode mode, const QStringList &nameFilters)
    : QFileDialog(parent) {
    // Qt's own dialog, since a platform dialog cannot carry the encoding choice.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(mode);
    setFileMode(mode == AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setNameFilters(nameFilters);
    setDefaultSuffix(QStringLiteral("txt"));

    m_encoding = new QComboBox(this);
    m_encoding->setObjectName(QStringLiteral("encoding"));
    m_encoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("ANSI")});
    // If the layout is missing or not a grid, the row is left out, but m_encoding still exists and
    // both accessors work.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        const int row = grid->rowCount();
        auto *label = new QLabel(tr("Encoding:"), this);
        label->setBuddy(m_encoding);
        grid->addWidget(label, row, 0);
        grid->addWidget(m_encoding, row, 1);
    }
}

TextFileDialog::Encoding TextFileDialog::encoding() const {
    // Follows the order of addItems: 1 is ANSI, and every other index, even -1 for no selection,
    // reads as UTF-8.
    return m_encoding->currentIndex() == 1 ? Encoding::Ansi : Encoding::Utf8;
}

void TextFileDialog::setEncoding(Encoding encoding) {
    m_encoding->setCurrentIndex(encoding == Encoding::Ansi ? 1 : 0);
}

} // namespace pellucor
