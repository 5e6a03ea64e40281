#pragma once

#include "support/wait_for.h"
#include "ui/main/app_form.h"

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

namespace pellucor::test {

// Takes every address the program hands to the desktop (web pages, folders, files and the
// schemes a crafted link might carry), so no browser or file manager opens during the tests.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url);
};

// Where a window under test takes its folders from: a program folder (settings.ini goes beside
// the program), a per-user configuration folder and a desktop, all inside dir.
StartUpPaths TestStartUpPaths(const QTemporaryDir &dir);

} // namespace pellucor::test
