/*
 * Sets libcurl up under a mutex and tears it down once no counted user is left, or leaves it
 * standing when the wait runs out. A Use counts itself in before it reads the closing flag, while
 * the destructor sets that flag before it reads the count. With the default sequentially
 * consistent order, a late Use is therefore either waited for or refused.
 */
#include "core/net/network_library.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>

namespace pellucor {
namespace {
std::atomic<bool> g_ready{false};
std::atomic<bool> g_closing{false};
std::atomic<int> g_inUse{0};
std::mutex g_mutex;
constexpr auto kLetGoWait = std::chrono::seconds(3);
} // namespace

NetworkLibrary::NetworkLibrary() {
    std::lock_guard lock(g_mutex);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_ready.store(true, std::memory_order_release);
}

NetworkLibrary::~NetworkLibrary() {
    g_closing.store(true);
    const auto deadline = std::chrono::steady_clock::now() + kLetGoWait;
    while (g_inUse.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A transfer that never let go keeps the library: better a leak at exit than a crash.
    if (g_inUse.load() > 0)
        return;
    std::lock_guard lock(g_mutex);
    g_ready.store(false, std::memory_order_release);
    curl_global_cleanup();
}

NetworkLibrary::Use::Use() {
    g_inUse.fetch_add(1);
    if (g_closing.load()) {
        g_inUse.fetch_sub(1);
        return;
    }
    m_granted = true;
}

NetworkLibrary::Use::~Use() {
    if (m_granted)
        g_inUse.fetch_sub(1);
}

bool NetworkLibrary::closing() {
    return g_closing.load(std::memory_order_relaxed);
}

void NetworkLibrary::ensure() {
    if (g_ready.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(g_mutex);
    // Another thread may have finished the set-up while this one waited for the mutex.
    if (g_ready.load(std::memory_order_relaxed))
        return;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_ready.store(true, std::memory_order_release);
}

} // namespace pellucor
