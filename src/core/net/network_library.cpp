#include "core/net/network_library.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace pellucor {
namespace {
std::atomic<bool> g_ready{false};
std::mutex g_mutex;
} // namespace

NetworkLibrary::NetworkLibrary() {
    std::lock_guard lock(g_mutex);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_ready.store(true, std::memory_order_release);
}

NetworkLibrary::~NetworkLibrary() {
    std::lock_guard lock(g_mutex);
    g_ready.store(false, std::memory_order_release);
    curl_global_cleanup();
}

void NetworkLibrary::ensure() {
    if (g_ready.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(g_mutex);
    if (g_ready.load(std::memory_order_relaxed))
        return;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    g_ready.store(true, std::memory_order_release);
}

} // namespace pellucor
