#pragma once

#include "core/app/ini_file.h"

#include <QString>

namespace pellucor {

// The update check's own small state and the user's "Update Notifications" choice: a file of its
// own in the per-user configuration folder, section "Settings", every value stored as text.
// It is not settings.ini, so Reset to Defaults leaves it alone.
class UpdateStore {
public:
    // Opens the store at path, creating its folder; raises Error when the folder cannot be made.
    // The file itself comes into being at the first write.
    explicit UpdateStore(const QString &path);

    // configBase/company/product/update-state.ini
    static QString DefaultPath(const QString &configBase, const QString &companyName,
                               const QString &productName);

    const QString &path() const { return m_file.path(); }

    // The stored text; fallback when absent.
    QString readString(const QString &name, const QString &fallback = QString()) const;
    // The stored text as a decimal number; fallback when absent or not a number.
    int readInteger(const QString &name, int fallback) const;

    // Raise Error when the file cannot be written.
    void writeString(const QString &name, const QString &value) const;
    void writeInteger(const QString &name, int value) const;

private:
    IniFile m_file;
};

} // namespace pellucor
