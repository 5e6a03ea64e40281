#include "core/crawler/ignore_masks.h"

#include "core/error.h"

namespace pellucor {

IgnoreMasks::IgnoreMasks(const QStringList &masks) {
    m_slots.reserve(size_t(masks.size()));
    for (const QString &mask : masks)
        m_slots.push_back({mask, std::nullopt, QString()});
}

bool IgnoreMasks::matches(const QString &url) {
    for (Slot &slot : m_slots) {
        if (!slot.invalid.isEmpty())
            throw Error(slot.invalid);
        if (!slot.mask) {
            try {
                slot.mask.emplace(slot.text);
            } catch (const Error &error) {
                slot.invalid = error.message();
                throw;
            }
        }
        if (slot.mask->matches(url))
            return true;
    }
    return false;
}

} // namespace pellucor
