#pragma once

#include <QString>

#include <ctime>

namespace pellucor {

// The hidden name a download has while it arrives: ".pellucor-" + 16 lower-case hex digits +
// ".part". The dot keeps it out of plain listings.
QString TemporaryFileName(quint64 id);

// True for exactly the names TemporaryFileName makes, and for nothing a user is likely to have.
bool IsTemporaryFileName(const QString &name);

// Holds the lock that marks a temporary file as in use for as long as fd stays open; the
// system drops it when the process ends, however it ends. False when the file system has no
// such locks; such a file is then never taken for a stale one.
bool LockTemporaryFile(int fd);

// Removes the temporary files a killed run left in folder: regular files with one of our own
// names, last changed before runStart and not locked by a download still going on (in this
// process or another). Everything else, whatever its name, is left alone. Returns how many
// were removed; a folder that cannot be read gives 0.
int RemoveStaleTemporaryFiles(const QString &folder, const timespec &runStart);

} // namespace pellucor
