#pragma once

#include "core/app/app_options.h"
#include "core/app/ini_file.h"

#include <QString>

#include <functional>

namespace pellucor {

// settings.ini: the main window's options, section [Settings], one key per option. Read once at
// start-up; after that every change of a control is written at once with its own write
// function, which leaves the other keys and lines as they are. A write the system refuses
// raises Error "Unable to write to <full path>".
//
// Use on the main thread only.
class Settings {
public:
    // Opening creates nothing: the file comes into being with the first write.
    // defaultDownloadFolder gives the download folder when none is stored (normally
    // DefaultDownloadFolder() of the program-wide values).
    Settings(const QString &filePath, std::function<QString()> defaultDownloadFolder);
    explicit Settings(const QString &filePath);

    const QString &filePath() const { return m_file.path(); }

    // Every option: the stored value where there is a usable one, else the built-in value.
    AppOptions load() const;

    // What showing the loaded options in the controls writes back at start-up, since those
    // controls change from their built-in state: "Recursive" when checked, and
    // "DownloadDirectory". So a first start leaves the default download folder in the file.
    void writeStartUpValues(const AppOptions &loaded) const;

    // Any line break of a box (CR LF, CR or LF) is stored as "#13#10".
    void writeStartUrl(const QString &text) const;
    void writeShowOptions(bool checked) const;
    void writeScope(ScopeMode scope) const;
    void writeRecursive(bool checked) const;
    void writeConnectionTimeout(const QString &text) const;
    void writeResponseTimeout(const QString &text) const;
    void writeAgent(const QString &text) const;
    void writeFileExtensions(const QString &text) const;
    void writeIgnoreExtensions(const QString &text) const;
    void writeIgnoreUrls(const QString &text) const;
    void writeDownloadDirectory(const QString &text) const;
    void writeMinimumFilesize(qint64 value) const;
    void writeFileLimit(qint64 value) const;
    void writeConnections(int value) const;
    void writeCookiesFile(const QString &text) const;
    void writeProxy(const QString &text) const;
    void writeHeaders(const QString &text) const;
    void writeSendReferer(bool checked) const;
    void writeUseNetrc(bool checked) const;
    void writeDelay(int milliseconds) const;
    void writeDelaySpread(bool checked) const;
    void writeRespectRobots(bool checked) const;
    void writeShowErrors(bool checked) const;
    void writeZlibCompression(bool checked) const;

    // Reset to Defaults: removes the file. Failure is ignored; the result says whether the file
    // is gone.
    bool deleteFile() const;

private:
    void write(const QString &key, const QString &value) const;

    IniFile m_file;
    std::function<QString()> m_defaultDownloadFolder;
};

} // namespace pellucor
