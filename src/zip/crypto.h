#pragma once
// Key derivation and ciphers for encrypted entries, on libgcrypt.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/secret.h"

namespace pakto::zip {

// Whether key derivation may use the processor's SHA instructions (the default where it has them);
// tests turn them off to check the portable path. Returns whether they are now in use.
bool UseShaInstructions(bool use);

SecretBytes Pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                           unsigned iterations, std::size_t length);

inline constexpr std::size_t kAesSaltSize = 16;
inline constexpr std::size_t kAesVerifierSize = 2;
inline constexpr std::size_t kAesMacSize = 10;

struct AesKeys {
    SecretBytes cipherKey{32};
    SecretBytes macKey{32};
    std::array<std::uint8_t, kAesVerifierSize> verifier{};
};

AesKeys DeriveAesKeys(std::string_view password, std::span<const std::uint8_t, kAesSaltSize> salt);

// AES-256 in CTR mode with a little-endian counter starting at 1.
class AesCtr {
public:
    explicit AesCtr(std::span<const std::uint8_t> key);
    ~AesCtr();
    AesCtr(const AesCtr&) = delete;
    AesCtr& operator=(const AesCtr&) = delete;
    void Apply(std::span<std::uint8_t> data);

private:
    void Refill(std::size_t blocks);
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::array<std::uint64_t, 2> counter_{};  // little-endian halves of the 128-bit block counter
    std::vector<std::uint8_t> stream_;  // key stream not used yet sits at [used_, end)
    std::size_t used_ = 0;
};

class HmacSha1 {
public:
    explicit HmacSha1(std::span<const std::uint8_t> key);
    ~HmacSha1();
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;
    void Update(std::span<const std::uint8_t> data);
    std::array<std::uint8_t, 20> Finish();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// Encrypts an entry's data; the ciphertext is authenticated after encryption.
class AesEntryEncryptor {
public:
    explicit AesEntryEncryptor(const AesKeys& keys) : ctr_(keys.cipherKey.Span()), mac_(keys.macKey.Span()) {}
    void Encrypt(std::span<std::uint8_t> data) {
        ctr_.Apply(data);
        mac_.Update(data);
    }
    std::array<std::uint8_t, kAesMacSize> Finish();

private:
    AesCtr ctr_;
    HmacSha1 mac_;
};

// The traditional PKWARE stream cipher.
class ZipCrypto {
public:
    explicit ZipCrypto(std::string_view password);
    ~ZipCrypto();
    ZipCrypto(const ZipCrypto&) = delete;
    ZipCrypto& operator=(const ZipCrypto&) = delete;
    void Encrypt(std::span<std::uint8_t> data);

private:
    void Update(std::uint8_t plain);
    std::uint32_t keys_[3];
};

inline constexpr std::size_t kZipCryptoHeaderSize = 12;

}  // namespace pakto::zip
