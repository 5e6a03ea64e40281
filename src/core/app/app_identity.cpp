/*
 * Holds the program's names, version and folders in one shared record that the accessors copy
 * from. InitAppIdentity fills in the names and InitAppFolders uses them to choose the data folder,
 * so they run in that order. There is no lock around the record.
 */
#include "core/app/app_identity.h"

#include <QFileInfo>

namespace pellucor {
namespace {

struct AppIdentityValues {
    QString companyName;
    QString productName;
    QString caption;
    QString version;
    QString dataFolder;
    QString dataFolderNotice;
    // Empty until InitAppFolders has run, which is different from a desktop path that is an empty
    // string.
    std::optional<QString> desktop;
    QString downloadFolder;
};

AppIdentityValues &Values() {
    // Built on first use, so it is ready whichever accessor comes first.
    static AppIdentityValues values;
    return values;
}

} // namespace

void InitAppIdentity(const QString &programFilePath) {
    TEXEVersionData data;
    // Read into a local record, so if this raises, the shared values stay as they were.
    ReadVersionData(programFilePath, data);
    AppIdentityValues &values = Values();
    values.companyName = data.CompanyName;
    values.productName = data.ProductName;
    values.version = FormatAppVersion(ReadFixedFileVersion(programFilePath));
    values.caption = values.companyName + QStringLiteral(" - ") + values.productName;
}

void InitAppFolders(const QString &programFilePath, const SystemFolders &folders) {
    AppIdentityValues &values = Values();
    // With the names still empty, the per-user path would shrink to configBase itself, without a
    // folder of its own.
    AppDataFolderChoice choice =
        ChooseAppDataFolder(QFileInfo(programFilePath).absolutePath(), folders.configBase,
                            values.companyName, values.productName);
    values.dataFolder = std::move(choice.folder);
    values.dataFolderNotice = std::move(choice.notice);
    values.desktop = folders.desktop;
}

QString AppCompanyName() {
    return Values().companyName;
}
QString AppProductName() {
    return Values().productName;
}
QString AppCaption() {
    return Values().caption;
}
QString AppVersion() {
    return Values().version;
}
QString AppDataFolder() {
    return Values().dataFolder;
}
QString AppDataFolderNotice() {
    return Values().dataFolderNotice;
}

QString DefaultDownloadFolder() {
    const std::optional<QString> &desktop = Values().desktop;
    // The system is asked only when no desktop was remembered, and the answer is not stored.
    return DefaultDownloadFolder(desktop ? *desktop : SystemFolders::FromSystem().desktop);
}

QString DownloadFolder() {
    return Values().downloadFolder;
}
void SetDownloadFolder(const QString &folder) {
    Values().downloadFolder = folder;
}

QString FormatAppVersion(const std::optional<FixedFileVersion> &version) {
    if (!version)
        return QStringLiteral("65535.65535");
    // Parts 1 and 5 give "1.5"; the later parts are not shown.
    return QString::asprintf("%d.%d", int((*version)[0]), int((*version)[1]));
}

} // namespace pellucor
