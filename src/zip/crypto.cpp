// PBKDF2 is written out here rather than taken from libgcrypt (gcry_kdf_derive) because each AES
// entry derives its own keys, 1000 rounds of HMAC-SHA-1, and for small files that is most of the
// work. Measured on an x86-64 with SHA instructions (libgcrypt 1.10), per derivation:
//   Windows build under Wine: libgcrypt 0.84 ms; the lanes below 0.36 ms; with SHA instructions 0.17 ms
//   native build: libgcrypt 0.56 ms; the lanes 0.42 ms; with SHA instructions 0.19 ms
// and per entry, as bench/zip_bench --only kdf shows it (2,000 tiny files, one worker): AES costs
// pakto-zip 0.32 ms, where libgcrypt's PBKDF2 alone takes 0.96 ms (a build on it: 0.92 ms per entry).
// Without that gain, gcry_kdf_derive would do.
#include "zip/crypto.h"

#include <gcrypt.h>
#include <zlib.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <utility>
#include <cstring>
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

// PBKDF2's output blocks are independent chains, so four of them run side by side in the lanes of
// one vector: the 66 bytes of AES key material are exactly four SHA-1 blocks. libgcrypt computes
// them one after the other.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 4;
constexpr std::size_t kSha1Size = 20;
constexpr std::size_t kSha1Block = 64;
// The HMAC of a 20-byte message in length bits, with the key block in front.
constexpr std::uint32_t kMessageBits = (kSha1Block + kSha1Size) * 8;
constexpr std::uint32_t kSha1Initial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

template <typename T>
void WipeObject(T& object) {
    WipeMemory(&object, sizeof object);
}

inline Lanes RotateLeft(Lanes x, int n) { return (x << n) | (x >> (32 - n)); }

// One SHA-1 compression in every lane; w is the message block and is used up.
void Sha1Compress(Lanes (&state)[5], Lanes (&w)[16]) {
    Lanes a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto round = [&](int t, Lanes f, std::uint32_t k) {
        if (t >= 16) w[t & 15] = RotateLeft(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
        const Lanes next = RotateLeft(a, 5) + f + e + k + w[t & 15];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    };
    _Pragma("GCC unroll 20") for (int t = 0; t < 20; ++t) round(t, d ^ (b & (c ^ d)), 0x5a827999);
    _Pragma("GCC unroll 20") for (int t = 20; t < 40; ++t) round(t, b ^ c ^ d, 0x6ed9eba1);
    _Pragma("GCC unroll 20") for (int t = 40; t < 60; ++t) round(t, (b & c) | (d & (b | c)), 0x8f1bbcdc);
    _Pragma("GCC unroll 20") for (int t = 60; t < 80; ++t) round(t, b ^ c ^ d, 0xca62c1d6);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// The state after hashing one key block padded with pad, the same in every lane.
void KeyedState(std::span<const std::uint8_t, kSha1Block> key, std::uint8_t pad, Lanes (&state)[5]) {
    Lanes w[16];
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j) word = word << 8 | static_cast<std::uint8_t>(key[4 * i + j] ^ pad);
        w[i] = Lanes{} + word;
    }
    for (std::size_t i = 0; i < 5; ++i) state[i] = Lanes{} + kSha1Initial[i];
    Sha1Compress(state, w);
    WipeObject(w);  // the key block
}

// Finishes a hash started from a keyed state over a 20-byte message: one block with its padding.
// w is the caller's, so that it is wiped once, not in every round.
void FinishDigest(const Lanes (&keyed)[5], const Lanes (&message)[5], Lanes (&digest)[5], Lanes (&w)[16]) {
    for (std::size_t i = 0; i < 5; ++i) w[i] = message[i];
    w[5] = Lanes{} + 0x80000000u;
    for (std::size_t i = 6; i < 15; ++i) w[i] = Lanes{};
    w[15] = Lanes{} + kMessageBits;
    for (std::size_t i = 0; i < 5; ++i) digest[i] = keyed[i];
    Sha1Compress(digest, w);
}

// PBKDF2's rounds after the first: u is the first round's HMAC on entry; sum collects them all.
void IterateLanes(const Lanes (&inner)[5], const Lanes (&outer)[5], Lanes (&u)[5], Lanes (&sum)[5],
                  unsigned rounds) {
    Lanes digest[5], w[16];
    for (unsigned round = 0; round < rounds; ++round) {
        FinishDigest(inner, u, digest, w);
        FinishDigest(outer, digest, u, w);
        for (std::size_t i = 0; i < 5; ++i) sum[i] ^= u[i];
    }
    WipeObject(digest);
    WipeObject(w);
}

#if defined(__x86_64__)
// The same with the SHA instructions, where the processor has them: several times faster again.
// Only in 64-bit builds, which can count on SSE2 around them; 32-bit builds use the lanes above.
// Each lane is a separate chain; interleaving them keeps the units busy.
#define PAKTO_SHA_TARGET __attribute__((target("sha")))

PAKTO_SHA_TARGET inline void Sha1CompressShaNi(__m128i (&abcd)[kLanes], __m128i (&e)[kLanes],
                                               __m128i (&w)[kLanes][4]) {
    __m128i abcdSave[kLanes], eSave[kLanes], previous[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {
        abcdSave[l] = abcd[l];
        eSave[l] = e[l];
    }
    _Pragma("GCC unroll 20") for (int group = 0; group < 20; ++group) {
        _Pragma("GCC unroll 4") for (std::size_t l = 0; l < kLanes; ++l) {
            auto& words = w[l];
            if (group >= 4)
                words[group % 4] = _mm_sha1msg2_epu32(
                    _mm_xor_si128(_mm_sha1msg1_epu32(words[group % 4], words[(group + 1) % 4]), words[(group + 2) % 4]),
                    words[(group + 3) % 4]);
            const __m128i ew = group == 0 ? _mm_add_epi32(e[l], words[0]) : _mm_sha1nexte_epu32(previous[l], words[group % 4]);
            previous[l] = abcd[l];
            switch (group / 5) {
                case 0: abcd[l] = _mm_sha1rnds4_epu32(abcd[l], ew, 0); break;
                case 1: abcd[l] = _mm_sha1rnds4_epu32(abcd[l], ew, 1); break;
                case 2: abcd[l] = _mm_sha1rnds4_epu32(abcd[l], ew, 2); break;
                default: abcd[l] = _mm_sha1rnds4_epu32(abcd[l], ew, 3); break;
            }
        }
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
        e[l] = _mm_sha1nexte_epu32(previous[l], eSave[l]);
        abcd[l] = _mm_add_epi32(abcd[l], abcdSave[l]);
    }
}

// States are kept as the instructions want them: a, b, c, d from the high word down; e in the high word.
PAKTO_SHA_TARGET void IterateShaNi(const Lanes (&inner)[5], const Lanes (&outer)[5], Lanes (&u)[5], Lanes (&sum)[5],
                                   unsigned rounds) {
    auto pack = [](const Lanes (&state)[5], std::size_t lane, __m128i& abcd, __m128i& e) {
        abcd = _mm_set_epi32(static_cast<int>(state[0][lane]), static_cast<int>(state[1][lane]),
                             static_cast<int>(state[2][lane]), static_cast<int>(state[3][lane]));
        e = _mm_set_epi32(static_cast<int>(state[4][lane]), 0, 0, 0);
    };
    __m128i innerAbcd, innerE, outerAbcd, outerE;
    pack(inner, 0, innerAbcd, innerE);
    pack(outer, 0, outerAbcd, outerE);
    __m128i abcd[kLanes], e[kLanes], sumAbcd[kLanes], sumE[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {
        pack(u, l, abcd[l], e[l]);
        pack(sum, l, sumAbcd[l], sumE[l]);
    }
    const __m128i padding = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
    const __m128i bits = _mm_set_epi32(0, 0, 0, static_cast<int>(kMessageBits));
    __m128i w[kLanes][4];
    for (unsigned round = 0; round < rounds; ++round) {
        _Pragma("GCC unroll 2") for (const auto& [keyAbcd, keyE] : {std::pair{innerAbcd, innerE}, std::pair{outerAbcd, outerE}}) {
            _Pragma("GCC unroll 4") for (std::size_t l = 0; l < kLanes; ++l) {
                w[l][0] = abcd[l];
                w[l][1] = _mm_or_si128(e[l], padding);
                w[l][2] = _mm_setzero_si128();
                w[l][3] = bits;
                abcd[l] = keyAbcd;
                e[l] = keyE;
            }
            Sha1CompressShaNi(abcd, e, w);
        }
        _Pragma("GCC unroll 4") for (std::size_t l = 0; l < kLanes; ++l) {
            sumAbcd[l] = _mm_xor_si128(sumAbcd[l], abcd[l]);
            sumE[l] = _mm_xor_si128(sumE[l], e[l]);
        }
    }
    auto unpack = [](__m128i abcd, __m128i e, std::size_t lane, Lanes (&state)[5]) {
        std::uint32_t words[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words), abcd);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 4), e);
        for (std::size_t i = 0; i < 4; ++i) state[i][lane] = words[3 - i];
        state[4][lane] = words[7];
    };
    for (std::size_t l = 0; l < kLanes; ++l) {
        unpack(abcd[l], e[l], l, u);
        unpack(sumAbcd[l], sumE[l], l, sum);
    }
    for (auto* secret : {&innerAbcd, &innerE, &outerAbcd, &outerE}) WipeObject(*secret);
    WipeObject(w);
    WipeObject(abcd);
    WipeObject(e);
    WipeObject(sumAbcd);
    WipeObject(sumE);
}

// Asked of the processor itself: GCC and clang name this feature differently in their builtins.
bool HasShaInstructions() {
    constexpr unsigned kShaBit = 1u << 29;  // leaf 7, sub-leaf 0, EBX
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & kShaBit);
}
#else
bool HasShaInstructions() { return false; }
#endif

std::atomic<bool> useShaInstructions{HasShaInstructions()};

void Iterate(const Lanes (&inner)[5], const Lanes (&outer)[5], Lanes (&u)[5], Lanes (&sum)[5], unsigned rounds) {
#if defined(__x86_64__)
    if (useShaInstructions.load(std::memory_order_relaxed)) return IterateShaNi(inner, outer, u, sum, rounds);
#endif
    IterateLanes(inner, outer, u, sum, rounds);
}

}  // namespace

bool UseShaInstructions(bool use) {
    useShaInstructions = use && HasShaInstructions();
    return useShaInstructions;
}

SecretBytes Pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                           unsigned iterations, std::size_t length) {
    InitGcrypt();
    if (iterations == 0) throw std::invalid_argument("PBKDF2 needs at least one iteration");
    SecretBytes key(kSha1Block);
    if (password.size() > kSha1Block) gcry_md_hash_buffer(GCRY_MD_SHA1, key.Span().data(), password.data(), password.size());
    else std::copy(password.begin(), password.end(), key.Span().begin());
    Lanes inner[5], outer[5];
    KeyedState(std::span<const std::uint8_t, kSha1Block>(key.Span()), 0x36, inner);
    KeyedState(std::span<const std::uint8_t, kSha1Block>(key.Span()), 0x5c, outer);

    SecretBytes out(length);
    SecretBytes salted(salt.size() + 4);
    std::copy(salt.begin(), salt.end(), salted.Span().begin());
    std::uint32_t index = 1;
    for (std::size_t at = 0; at < length; at += kLanes * kSha1Size) {
        // the first round takes the salt, of any length: libgcrypt's HMAC, once per block
        Lanes u[5] = {}, sum[5];
        for (std::size_t lane = 0; lane < kLanes; ++lane, ++index) {
            auto tail = salted.Span().last(4);
            for (std::size_t j = 0; j < 4; ++j) tail[j] = static_cast<std::uint8_t>(index >> (24 - 8 * j));
            HmacSha1 mac(password);
            mac.Update(salted.Span());
            auto first = mac.Finish();
            for (std::size_t i = 0; i < 5; ++i)
                u[i][lane] = std::uint32_t{first[4 * i]} << 24 | std::uint32_t{first[4 * i + 1]} << 16 |
                             std::uint32_t{first[4 * i + 2]} << 8 | first[4 * i + 3];
            Wipe(first);
        }
        for (std::size_t i = 0; i < 5; ++i) sum[i] = u[i];
        Iterate(inner, outer, u, sum, iterations - 1);
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            for (std::size_t byte = 0; byte < kSha1Size; ++byte) {
                const std::size_t to = at + lane * kSha1Size + byte;
                if (to < length) out.Span()[to] = static_cast<std::uint8_t>(sum[byte / 4][lane] >> (24 - 8 * (byte % 4)));
            }
        WipeMemory(u, sizeof u);
        WipeMemory(sum, sizeof sum);
    }
    WipeMemory(inner, sizeof inner);
    WipeMemory(outer, sizeof outer);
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

AesCtr::~AesCtr() {
    stream_.resize(stream_.capacity());
    Wipe(stream_);
}

void AesCtr::Refill(std::size_t blocks) {
    // a larger buffer is a new one: the old key stream is wiped, not left to the allocator
    if (blocks * 16 > stream_.capacity()) {
        stream_.resize(stream_.capacity());
        Wipe(stream_);
        stream_ = std::vector<std::uint8_t>();
        stream_.reserve(blocks * 16);
    }
    // libgcrypt's CTR mode counts big-endian; this one counts little-endian, so the counter
    // blocks are built here and encrypted as ECB, in one call
    stream_.resize(blocks * 16);
    for (std::size_t b = 0; b < blocks; ++b) {
        if (++counter_[0] == 0) ++counter_[1];
        for (std::size_t half = 0; half < 2; ++half)
            for (std::size_t i = 0; i < 8; ++i)
                stream_[b * 16 + half * 8 + i] = static_cast<std::uint8_t>(counter_[half] >> (8 * i));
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
        // word at a time: a byte loop is what made the cipher slow
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, out + k, 8);
            std::memcpy(&b, key + k, 8);
            a ^= b;
            std::memcpy(out + k, &a, 8);
        }
        for (; k < n; ++k) out[k] ^= key[k];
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

ZipCrypto::~ZipCrypto() { WipeMemory(keys_, sizeof keys_); }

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
