/*
 * Tries masks in list order against an address, building each on first use and keeping it in its
 * slot, so an invalid mask behind a matching one raises nothing for that address.
 */
#include "core/crawler/ignore_masks.h"

#include "core/error.h"

namespace pellucor {

IgnoreMasks::IgnoreMasks(const QStringList &masks) {
    m_slots.reserve(size_t(masks.size()));
    for (const QString &mask : masks)
        m_slots.push_back({mask, std::nullopt, QString()});
}

qsizetype IgnoreMasks::matchingIndex(const QString &url) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot &slot = m_slots[i];
        if (!slot.invalid.isEmpty())
            throw Error(slot.invalid);
        if (!slot.mask) {
            try {
                slot.mask.emplace(slot.text);
            } catch (const Error &error) {
                // Kept so that later tests throw it without another build.
                slot.invalid = error.message();
                throw;
            }
        }
        if (slot.mask->matches(url))
            return qsizetype(i);
    }
    return -1;
}

} // namespace pellucor
