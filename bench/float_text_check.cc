// Compares batch::WriteShortestFloat with std::to_chars over all 2^32 float
// bit patterns, on every core. Too slow for ctest (batch/float_text_test
// checks a stride of them); run by hand after a change to batch/float_text.cc:
//   build/bench/float_text_check
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/float_text.h"

// Each thread claims chunks from a shared counter until the patterns run out, so no chunk is
// tested twice; the exit status is 1 if even one text differed.
int main() {
  constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> next{0}, mismatches{0};
  std::mutex printing;
  const auto start = std::chrono::steady_clock::now();
  const auto work = [&] {
    for (;;) {
      const std::uint64_t first = next.fetch_add(kChunk);
      // The pattern count is a multiple of the chunk size (4096 chunks), so a chunk that starts
      // below the limit also ends within it.
      if (first >= kPatterns) return;
      // The index is 64 bits wide because a 32-bit one would wrap to 0 before reaching the last
      // chunk's end, 2^32.
      for (std::uint64_t p = first; p < first + kChunk; ++p) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(p));
        char expected[64], got[64];
        const char* expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
        const char* gotEnd = batch::WriteShortestFloat(got, value);
        // to_chars adds no terminating zero, so the length comes from the returned end. Comparing
        // texts also covers NaNs, which never compare equal as floats.
        const std::string_view a(expected, static_cast<std::size_t>(expectedEnd - expected));
        const std::string_view b(got, static_cast<std::size_t>(gotEnd - got));
        // The counter rises only on a difference and returns its earlier value, so the first 20
        // are printed but later ones still count.
        if (a != b && mismatches.fetch_add(1) < 20) {
          const std::lock_guard<std::mutex> lock(printing);
          std::printf("0x%08" PRIx64 ": to_chars %.*s, WriteShortestFloat %.*s\n", p,
                      static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%" PRIu64 " bit patterns, %" PRIu64 " differ; %.1f s on %u threads\n", kPatterns,
              mismatches.load(), seconds, threads);
  return mismatches.load() == 0 ? 0 : 1;
}
