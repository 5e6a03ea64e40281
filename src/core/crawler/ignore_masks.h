#pragma once

#include "core/text/wildcard_mask.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellucor {

// The ignore-URL masks of a run, each built once, when a test first reaches it. An invalid
// mask raises its error every time a test reaches it, as a mask built afresh would.
class IgnoreMasks {
public:
    IgnoreMasks() = default;
    explicit IgnoreMasks(const QStringList &masks);

    // True when a mask matches url; the masks are tried in order and the first match decides.
    bool matches(const QString &url) { return matchingIndex(url) >= 0; }
    // The index of the first mask that matches url, -1 when none does.
    qsizetype matchingIndex(const QString &url);
    const QString &mask(qsizetype index) const { return m_slots[size_t(index)].text; }

private:
    struct Slot {
        QString text;
        std::optional<WildcardMask> mask;
        QString invalid; // the error of a mask that cannot be built
    };
    std::vector<Slot> m_slots;
};

} // namespace pellucor
