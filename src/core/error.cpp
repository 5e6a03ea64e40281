/*
 * Turns exceptions into a message text, trying Error first because it is itself a std::exception
 * and its QString would otherwise pass through an 8-bit encoding.
 */
#include "core/error.h"

namespace pellucor {

QString FailureMessageOf(const std::function<void()> &work) {
    try {
        work();
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("The run ended through an unknown error.");
    }
    return {};
}

} // namespace pellucor
