// The options of the main window that do more than store their value: Show Options, the
// download folder commands, the two Settings switches and Reset to Defaults.
#include "core/app/app_identity.h"
#include "core/app/settings.h"
#include "core/error.h"
#include "ui/main/file_chooser.h"
#include "ui/main/app_form.h"
#include "ui/main/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>

namespace pellucor {

void TAppForm::showOptionRows(bool shown) {
    // The rows share one pane of the splitter, so hiding them hides its handle too. Shown, the
    // Ignore URLs box starts a few lines high and the lists keep the rest.
    QWidget *rows = Splitter1->widget(0);
    rows->setVisible(shown);
    if (shown) {
        const int height = Panel4->sizeHint().height() + Panel5->sizeHint().height() +
                           Panel9->sizeHint().height() + PanelRequests->sizeHint().height() +
                           4 * fontMetrics().height() + 12;
        Splitter1->setSizes({height, qMax(Splitter1->height() - height, height)});
    }
}

void TAppForm::CheckBox1Click() {
    const bool shown = CheckBox1->isChecked();
    showOptionRows(shown);
    writeSetting([shown](Settings &s) { s.writeShowOptions(shown); });
    if (shown && ComboBox1->lineEdit())
        ComboBox1->lineEdit()->deselect();
}

void TAppForm::BitBtn7Click() {
    // Starts at DownloadFolder (start-up's folder or the last one chosen here), not at a path
    // typed into the box since.
    const QString folder = m_fileChooser->downloadFolder(this, DownloadFolder());
    if (folder.isEmpty())
        return;
    SetDownloadFolder(folder);
    Edit5->setText(folder);
}

void TAppForm::Button1Click() {
    const QString folder = Edit5->text();
    if (folder.isEmpty()) {
        showException(QStringLiteral("Unable to create directory"));
        return;
    }
    QDir().mkpath(folder);
    if (QFileInfo(folder).isDir()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
        return;
    }
    ShowMessage(this, QMessageBox::Warning, QStringLiteral("Warning"),
                QStringLiteral("Download Folder does NOT exists!\r\r") + folder);
}

void TAppForm::ShowErrors1Click() {
    const bool checked = ShowErrors1->isChecked();
    writeSetting([checked](Settings &s) { s.writeShowErrors(checked); });
}

void TAppForm::ZlibCompression1Click() {
    const bool checked = ZlibCompression1->isChecked();
    writeSetting([checked](Settings &s) { s.writeZlibCompression(checked); });
}

void TAppForm::ResettoDefaults1Click() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
                    QStringLiteral("Restart Application?"), QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.exec();
    if (box.clickedButton() != yes)
        return;
    // Settings are no longer written from here on; the file goes now, and once more when the
    // window closes, which a run still going delays until it has stopped.
    m_resetPending = true;
    m_settings->deleteFile();
    QCoreApplication::processEvents();
    close();
}

} // namespace pellucor
