#pragma once

#include "ui/main/file_chooser.h"

#include <QList>
#include <QStringList>

namespace pellucor::test {

// Answers the window's questions for file and folder names from lists a test fills, in order,
// as a user typing into the dialogs would; an empty list answers as Cancel does.
class ScriptedFileChooser : public FileChooser {
public:
    QList<TextFile> textFiles; // for Load... and Save...
    QStringList names;         // for the exports, the folder and the crawl files
    QStringList previousNames; // what each export proposed

    std::optional<TextFile> openStartUrls(QWidget *) override { return nextText(); }
    std::optional<TextFile> saveStartUrls(QWidget *) override { return nextText(); }
    QString exportList(QWidget *, const QString &previous) override {
        previousNames.append(previous);
        return nextName();
    }
    QString downloadFolder(QWidget *, const QString &) override { return nextName(); }
    QString openCrawl(QWidget *) override { return nextName(); }
    QString saveCrawl(QWidget *) override { return nextName(); }

private:
    std::optional<TextFile> nextText() {
        if (textFiles.isEmpty())
            return std::nullopt;
        return textFiles.takeFirst();
    }
    QString nextName() { return names.isEmpty() ? QString() : names.takeFirst(); }
};

} // namespace pellucor::test
