#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pellucor::test {

// The bytes of a file, or "<missing>" when it cannot be read (no real file holds that).
QByteArray ReadFile(const QString &path);

// Writes bytes to path, replacing the file; fails the running test when it cannot.
void WriteFile(const QString &path, const QByteArray &bytes);

// size bytes of a repeating pattern that starts at seed: bodies that differ by their seed.
QByteArray PatternBytes(int size, char seed = 'a');

// Every entry of folder, hidden ones and links included, sorted by name.
QStringList Entries(const QString &folder);

} // namespace pellucor::test
