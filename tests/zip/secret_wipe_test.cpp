// Key material and passwords must be wiped before their memory goes back to the allocator: every block
// a watch runs is searched for bytes of the key stream.
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/secret.h"
#include "zip/crypto.h"

namespace {

using Pattern = std::array<std::uint8_t, 16>;

std::atomic<bool> watching{false};
std::array<Pattern, 2> patterns{};
std::atomic<std::size_t> patternCount{0};
std::atomic<int> found{0};

void Inspect(void* memory, std::size_t size) {
    if (!memory || !watching.load()) return;
    for (std::size_t i = 0; i < patternCount.load(); ++i)
        if (memmem(memory, size, patterns[i].data(), patterns[i].size())) ++found;
}

}  // namespace

void operator delete(void* memory) noexcept {
    if (memory) Inspect(memory, malloc_usable_size(memory));
    std::free(memory);
}

void operator delete(void* memory, std::size_t size) noexcept {
    Inspect(memory, size);
    std::free(memory);
}

namespace pakto::zip {
namespace {

// The first key-stream block, and one from a full refill that the next refill covers only in part,
// must be in no block freed: not when the buffer grows, not when the cipher goes.
TEST(SecretWipe, KeyStreamIsWipedWhenItsBufferGrowsAndWhenTheCipherGoes) {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    {
        AesCtr cipher(key);
        std::vector<std::uint8_t> data(16);  // zeros come out as the key stream itself
        cipher.Apply(data);                  // a buffer of one block
        std::copy(data.begin(), data.end(), patterns[0].begin());
        Wipe(data);
        patternCount = 1;
        watching = true;
        data.assign(65536, 0);
        cipher.Apply(data);  // the buffer grows to a full refill
        Wipe(data);
        data.assign(70000, 0);
        cipher.Apply(data);  // a full refill, then a short one over its start
        std::copy(data.begin() + 65536 - 16, data.begin() + 65536, patterns[1].begin());
        patternCount = 2;
        Wipe(data);
    }
    watching = false;
    EXPECT_EQ(found.load(), 0) << "key stream left in freed memory";
}

// A password must be in no block freed, however the secret holding it grows, moves, is replaced and
// goes; a short one moved out leaves nothing in the moved-from object either.
TEST(SecretWipe, PasswordIsWipedWhenItGrowsMovesIsReplacedAndGoes) {
    const std::string text(100, 'g');  // grows past one heap buffer when appended a character at a time
    const std::string_view start = "Geheim-Passwort!";
    std::copy(start.begin(), start.end(), patterns[0].begin());
    patternCount = 1;
    found = 0;
    watching = true;
    {
        Secret grown;
        for (const char c : start) grown.Append(c);
        for (const char c : text) grown.Append(c);
        Secret moved(std::move(grown));
        Secret replaced;
        for (const char c : start) replaced.Append(c);
        replaced = std::move(moved);
        Secret taken;
        taken = std::move(replaced);
    }
    watching = false;
    EXPECT_EQ(found.load(), 0) << "password left in freed memory";

    Secret small(std::string("kurz-geheim"));
    const Secret taker(std::move(small));
    EXPECT_EQ(taker.View(), "kurz-geheim");
    // a move may zero the first character only
    EXPECT_EQ(memmem(&small, sizeof small, "geheim", 6), nullptr) << "left in the moved-from secret";
}

}  // namespace
}  // namespace pakto::zip
