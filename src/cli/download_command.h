#pragma once

#include "cli/command.h"

#include <QStringList>

namespace pellucor {
struct SharedRunState;
}

namespace pellucor::cli {

// pellucor-cli download [options] [LIST_FILE|-]
ExitStatus RunDownloadCommand(const QStringList &arguments);

CommandInfo DownloadCommandInfo();

struct DownloadSettings {
    QString location; // the Download Location; empty: the default folder
    qint64 minimumFilesize = 1024;
    bool zlibCompression = true;
    bool quiet = false;
    bool syncFiles = false; // each file on disk before it gets its name
};

// Downloads the checked entries of state.fileList with the options of state.crawlOptions,
// showing progress and failures on standard error and ending with a summary line. Returns Done
// when every file was had, SomeFailed when some failed, RunFailed when the run itself broke
// down, and the interrupt's status after Ctrl-C or SIGTERM.
ExitStatus RunConsoleDownload(SharedRunState &state, const DownloadSettings &settings);

// The URLs of a list file (an exported list or plain text, UTF-8), or of standard input for
// "-". Raises UsageError when it cannot be read.
QStringList ReadUrlList(const QString &path);

// Raises UsageError when folder cannot be created or written.
void CheckTargetFolder(const QString &folder);

} // namespace pellucor::cli
