#pragma once

#include <QString>

namespace pellucor {

// The size of whatever directory entry path names (a link is not followed), or -1 when there
// is none. A signed result, so a missing file counts as smaller than any minimum.
qint64 FileSizeOf(const QString &path);

// True when path names a folder (or a link to one). Empty text names nothing.
bool IsExistingFolder(const QString &path);

// Creates folder with every missing parent; true when it exists afterwards.
bool MakeFolder(const QString &folder);

// Flushes folder's entries to disk, so a name just given lasts through a power cut. Best effort:
// some file systems cannot sync a folder, and the file under the name is complete either way.
void SyncFolder(const QString &folder);

// folder + "/" + name, with no doubled separator when folder already ends with one.
QString PathInFolder(const QString &folder, const QString &name);

// How a finished file is given its name. Every method fails rather than replace an entry that
// exists, so the name is claimed by the move itself. Not every file system offers the first
// two; MoveToFreeName falls back from one to the next.
enum class ClaimMethod {
    RenameNoReplace, // renameat2 with RENAME_NOREPLACE
    HardLink,        // link to the new name, then unlink the old one
    Reserve,         // create the name exclusively, then rename over that empty file
};

// Moves the file source to folder/name or, when that is taken by an entry of any kind, to the
// first free "name (k)" (k = 1, 2, ...), and returns the path it now has. Raises Error, naming
// the file, when it cannot be moved; source is then left where it was.
QString MoveToFreeName(const QString &source, const QString &folder, const QString &name,
                       ClaimMethod first = ClaimMethod::RenameNoReplace);
// The same for a source named relative to the open folder sourceDir.
QString MoveToFreeName(int sourceDir, const QString &source, const QString &folder,
                       const QString &name, ClaimMethod first = ClaimMethod::RenameNoReplace);

} // namespace pellucor
