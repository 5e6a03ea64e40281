/*
 * Keeps UI tests away from the real desktop and the user's own folders. OpenedUrls registers
 * itself as URL handler while it lives and records what arrives; TestStartUpPaths lays out folders
 * in a temporary directory.
 */
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

namespace pellucor::test {
namespace {
const char *const kSchemes[] = {"http", "https", "file", "ftp", "javascript", "mailto"};
}

OpenedUrls::OpenedUrls() {
    // Qt calls the slot by its name, so renaming open() breaks this without a compile error.
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedUrls::~OpenedUrls() {
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void OpenedUrls::open(const QUrl &url) {
    urls.append(url);
}

StartUpPaths TestStartUpPaths(const QTemporaryDir &dir) {
    // Program and Desktop are created here, while config is just a path in the result.
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QDir(dir.path()).mkpath(QStringLiteral("Desktop"));
    return {QCoreApplication::applicationFilePath(),
            dir.filePath(QStringLiteral("program/pellucor")),
            {dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("Desktop"))}};
}

} // namespace pellucor::test
