/*
 * Checks key derivation, counter-mode encryption and HMAC-SHA1 against fixed expected values and
 * against libgcrypt. Binary results pass through Hex, so a mismatch prints as readable text, and
 * strings go in through Bytes as views. ExpectLibgcryptAtEdges serves two tests that differ in how
 * they set UseShaInstructions first. That setting outlasts the call, so the test that turns it off
 * turns it on again at its end.
 */
#include "zip/crypto.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <string>

namespace pakto::zip {
namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The span borrows the string's storage, so the string must outlive every use of it; a temporary
// made from a literal lasts only to the end of the full expression.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Pbkdf2HmacSha1, MatchesRfc6070) {
    struct Case {
        std::string password, salt;
        unsigned iterations;
        std::size_t length;
        const char* expected;
    };
    // SHA-1 yields 20 bytes per output block, so the 25-byte case needs a second block and keeps 5
    // bytes of it. The strings with an embedded zero pass their length, since construction from a
    // bare literal would stop at that zero.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        const auto key = Pbkdf2HmacSha1(Bytes(c.password), Bytes(c.salt), c.iterations, c.length);
        EXPECT_EQ(Hex(key.Span()), c.expected) << c.password << " / " << c.iterations;
    }
}

// Lengths around the hash block and several output blocks, against libgcrypt's own derivation.
void ExpectLibgcryptAtEdges() {
    struct Case {
        std::size_t passwordLength, saltLength;
        unsigned iterations;
        std::size_t length;
    };
    // Passwords of 63, 64 and 65 bytes straddle SHA-1's 64-byte block, past which HMAC hashes the
    // key first. Output of 80 bytes is exactly four digests, and 81 needs one byte of a fifth.
    const Case cases[] = {
        {0, 16, 3, 20},  {1, 1, 1, 1},     {14, 16, 1000, 66}, {63, 8, 7, 41},
        {64, 12, 5, 80}, {65, 60, 5, 81},  {200, 64, 2, 170},  {20, 100, 9, 19},
    };
    for (const auto& c : cases) {
        std::string password(c.passwordLength, '\0'), salt(c.saltLength, '\0');
        for (std::size_t i = 0; i < password.size(); ++i) password[i] = static_cast<char>(i * 7 + 1);
        for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(i * 13 + 5);
        const auto key = Pbkdf2HmacSha1(Bytes(password), Bytes(salt), c.iterations, c.length);
        std::vector<std::uint8_t> expected(c.length);
        // On failure ASSERT_EQ leaves only this helper; the calling test goes on and still reaches
        // the line that restores the SHA setting.
        ASSERT_EQ(gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA1, salt.data(),
                                  salt.size(), c.iterations, expected.size(), expected.data()),
                  0u);
        EXPECT_EQ(Hex(key.Span()), Hex(expected)) << c.passwordLength << " / " << c.saltLength << " / " << c.length;
    }
}

TEST(Pbkdf2HmacSha1, MatchesLibgcryptAtEdgesWithoutShaInstructions) {
    UseShaInstructions(false);
    ExpectLibgcryptAtEdges();
    UseShaInstructions(true);
}

TEST(Pbkdf2HmacSha1, MatchesLibgcryptAtEdgesWithShaInstructions) {
    if (!UseShaInstructions(true)) GTEST_SKIP() << "this processor has no SHA instructions";
    ExpectLibgcryptAtEdges();
}

TEST(DeriveAesKeys, SplitsKeyMaterialIntoCipherMacAndVerifier) {
    std::array<std::uint8_t, kAesSaltSize> salt{};
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i);
    const auto keys = DeriveAesKeys("pakto", salt);
    EXPECT_EQ(Hex(keys.cipherKey.Span()), "11c3605dd375dc6abfdcb7113a333730075846b2454c9997b2bdda933e9d147f");
    EXPECT_EQ(Hex(keys.macKey.Span()), "04091fb089318d944b2f6fb39d40ab24d6a6ea219ef9272b0679bd8aae2abc96");
    EXPECT_EQ(Hex(keys.verifier), "e93b");
}

// The key stream must be AES of a little-endian block counter starting at 1, however the data is cut.
TEST(AesCtr, CountsLittleEndianFromOneAcrossChunks) {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    constexpr std::size_t kBlocks = 300;  // past 255, so the carry into the second byte shows
    // Encrypting zeros exposes the key stream itself. The size, 300 * 16 - 5 = 4795, leaves 11
    // bytes in the last block.
    std::vector<std::uint8_t> stream(kBlocks * 16 - 5, 0);
    AesCtr ctr(key);
    std::size_t at = 0;
    // The cuts fall at 7, 107, 123 and 4123, none a multiple of 16, so the next call must resume
    // inside a partly used key stream block.
    for (std::size_t chunk : {7u, 100u, 16u, 4000u}) {
        ctr.Apply(std::span(stream).subspan(at, chunk));
        at += chunk;
    }
    ctr.Apply(std::span(stream).subspan(at));

    gcry_cipher_hd_t ecb = nullptr;
    ASSERT_EQ(gcry_cipher_open(&ecb, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_ECB, 0), 0u);
    gcry_cipher_setkey(ecb, key.data(), key.size());
    for (std::size_t block = 0; block < kBlocks; ++block) {
        std::array<std::uint8_t, 16> counter{};
        // Block 255 has counter 256, stored as bytes 0, 1.
        counter[0] = static_cast<std::uint8_t>((block + 1) & 0xff);
        counter[1] = static_cast<std::uint8_t>((block + 1) >> 8);
        gcry_cipher_encrypt(ecb, counter.data(), counter.size(), nullptr, 0);
        const std::size_t length = std::min<std::size_t>(16, stream.size() - block * 16);
        ASSERT_TRUE(std::equal(counter.begin(), counter.begin() + length, stream.begin() + block * 16)) << block;
    }
    gcry_cipher_close(ecb);
}

TEST(HmacSha1, MatchesRfc2202) {
    std::vector<std::uint8_t> key(20, 0x0b);
    HmacSha1 mac(key);
    // Feeding "Hi There" in two pieces must give the digest of the whole message.
    mac.Update(Bytes("Hi "));
    mac.Update(Bytes("There"));
    EXPECT_EQ(Hex(mac.Finish()), "b617318655057264e28bc0b6fb378c8ef146be00");
}

}  // namespace
}  // namespace pakto::zip
