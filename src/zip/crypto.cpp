#include "zip/crypto.h"

#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pakto::zip {
namespace {

void InitGcrypt() {
    static const bool done = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) throw std::runtime_error("libgcrypt version mismatch");
        // keys live in our own wiped buffers; no secure memory pool, no entropy gathering
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

void Check(gcry_error_t error, const char* what) {
    if (error) throw std::runtime_error(std::string(what) + ": " + gcry_strerror(error));
}

constexpr std::size_t kStreamBlocks = 4096;  // 64 KiB of key stream per refill

}  // namespace

void Wipe(std::span<std::uint8_t> bytes) {
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

SecretBytes Pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                           unsigned iterations, std::size_t length) {
    InitGcrypt();
    SecretBytes out(length);
    Check(gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA1, salt.data(),
                          salt.size(), iterations, length, out.Span().data()),
          "PBKDF2");
    return out;
}

AesKeys DeriveAesKeys(std::string_view password, std::span<const std::uint8_t, kAesSaltSize> salt) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(password.data());
    SecretBytes derived = Pbkdf2HmacSha1({bytes, password.size()}, salt, 1000, 32 + 32 + 2);
    AesKeys keys;
    auto all = derived.Span();
    std::copy_n(all.begin(), 32, keys.cipherKey.Span().begin());
    std::copy_n(all.begin() + 32, 32, keys.macKey.Span().begin());
    std::copy_n(all.begin() + 64, 2, keys.verifier.begin());
    return keys;
}

struct AesCtr::Handle {
    gcry_cipher_hd_t cipher = nullptr;
    ~Handle() {
        if (cipher) gcry_cipher_close(cipher);
    }
};

AesCtr::AesCtr(std::span<const std::uint8_t> key) : handle_(std::make_unique<Handle>()) {
    InitGcrypt();
    Check(gcry_cipher_open(&handle_->cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_ECB, 0), "AES");
    Check(gcry_cipher_setkey(handle_->cipher, key.data(), key.size()), "AES key");
}

AesCtr::~AesCtr() { Wipe(stream_); }

void AesCtr::Refill(std::size_t blocks) {
    // libgcrypt's CTR mode counts big-endian; this one counts little-endian, so the counter
    // blocks are built here and encrypted as ECB
    stream_.resize(blocks * 16);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (auto& byte : counter_)
            if (++byte != 0) break;
        std::copy(counter_.begin(), counter_.end(), stream_.begin() + b * 16);
    }
    Check(gcry_cipher_encrypt(handle_->cipher, stream_.data(), stream_.size(), nullptr, 0), "AES");
    used_ = 0;
}

void AesCtr::Apply(std::span<std::uint8_t> data) {
    std::size_t i = 0;
    while (i < data.size()) {
        if (used_ == stream_.size()) Refill(std::min(kStreamBlocks, (data.size() - i + 15) / 16));
        const std::size_t n = std::min(data.size() - i, stream_.size() - used_);
        const std::uint8_t* key = stream_.data() + used_;
        std::uint8_t* out = data.data() + i;
        for (std::size_t k = 0; k < n; ++k) out[k] ^= key[k];
        used_ += n;
        i += n;
    }
}

struct HmacSha1::Handle {
    gcry_mac_hd_t mac = nullptr;
    ~Handle() {
        if (mac) gcry_mac_close(mac);
    }
};

HmacSha1::HmacSha1(std::span<const std::uint8_t> key) : handle_(std::make_unique<Handle>()) {
    InitGcrypt();
    Check(gcry_mac_open(&handle_->mac, GCRY_MAC_HMAC_SHA1, 0, nullptr), "HMAC");
    Check(gcry_mac_setkey(handle_->mac, key.data(), key.size()), "HMAC key");
}

HmacSha1::~HmacSha1() = default;

void HmacSha1::Update(std::span<const std::uint8_t> data) {
    Check(gcry_mac_write(handle_->mac, data.data(), data.size()), "HMAC");
}

std::array<std::uint8_t, 20> HmacSha1::Finish() {
    std::array<std::uint8_t, 20> out{};
    std::size_t length = out.size();
    Check(gcry_mac_read(handle_->mac, out.data(), &length), "HMAC");
    return out;
}

std::array<std::uint8_t, kAesMacSize> AesEntryEncryptor::Finish() {
    auto full = mac_.Finish();
    std::array<std::uint8_t, kAesMacSize> out{};
    std::copy_n(full.begin(), out.size(), out.begin());
    Wipe(full);
    return out;
}

ZipCrypto::ZipCrypto(std::string_view password) : keys_{0x12345678, 0x23456789, 0x34567890} {
    for (char c : password) Update(static_cast<std::uint8_t>(c));
}

ZipCrypto::~ZipCrypto() { Wipe({reinterpret_cast<std::uint8_t*>(keys_), sizeof keys_}); }

void ZipCrypto::Update(std::uint8_t plain) {
    static const z_crc_t* table = get_crc_table();
    keys_[0] = table[(keys_[0] ^ plain) & 0xff] ^ (keys_[0] >> 8);
    keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813 + 1;
    keys_[2] = table[(keys_[2] ^ (keys_[1] >> 24)) & 0xff] ^ (keys_[2] >> 8);
}

void ZipCrypto::Encrypt(std::span<std::uint8_t> data) {
    for (auto& byte : data) {
        // unsigned 32-bit: a 16-bit value squared overflows int
        const std::uint32_t temp = (keys_[2] | 2) & 0xFFFF;
        const auto plain = byte;
        byte = static_cast<std::uint8_t>(plain ^ ((temp * (temp ^ 1)) >> 8));
        Update(plain);
    }
}

}  // namespace pakto::zip
