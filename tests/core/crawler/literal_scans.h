#pragma once

#include "core/options/stop_requested.h"

#include <QString>
#include <QStringList>

#include <functional>

// The crawler's two text scans written exactly as their rules read: search, cut, normalize and
// lower-case the whole text again after every link. Quadratic, so kept only as the reference
// that the fast scans are compared with.
namespace literal {

void ScanPageLinks(const QString &pageText, const pellucor::StopRequested &stop,
                   const std::function<void(const QString &link)> &offer);

QStringList FileLinkCandidates(const QString &pageText, const QString &pageUrl,
                               const QString &fileExtensions, const pellucor::StopRequested &stop);

// The same cutting loop, stopping before resolution: the candidates in the order found.
QStringList RawFileCandidates(const QString &pageText, const QString &fileExtensions,
                              const pellucor::StopRequested &stop);

} // namespace literal
