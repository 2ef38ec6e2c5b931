#pragma once
// Overwriting secrets (passwords, their encodings, keys, key streams) before their memory goes back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pakto {

// Through a volatile pointer, so the stores are not dropped as dead.
inline void WipeMemory(void* data, std::size_t size) {
    volatile unsigned char* bytes = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

inline void Wipe(std::span<std::uint8_t> bytes) { WipeMemory(bytes.data(), bytes.size()); }

// A password's text, or the bytes it becomes: wiped when it goes, when it is replaced and when it
// is moved from. Move-only, so that no copy is left that nobody wipes.
template <class Char>
class BasicSecret {
public:
    BasicSecret() = default;
    // Takes the text's buffer; what a short text leaves in the moved-from string is wiped.
    explicit BasicSecret(std::basic_string<Char>&& text) : text_(std::move(text)) { WipeText(text); }
    // A copy, for text that is no secret of its own or that its owner wipes.
    explicit BasicSecret(std::basic_string_view<Char> text) : text_(text) {}
    explicit BasicSecret(const Char* text) : text_(text) {}
    // Room for a text of that length, to be written through Data().
    static BasicSecret OfLength(std::size_t length) {
        BasicSecret secret;
        secret.text_.resize(length);
        return secret;
    }
    BasicSecret(BasicSecret&& other) noexcept : text_(std::move(other.text_)) { WipeText(other.text_); }
    BasicSecret& operator=(BasicSecret&& other) noexcept {
        if (this != &other) {
            WipeText(text_);
            text_ = std::move(other.text_);
            WipeText(other.text_);
        }
        return *this;
    }
    BasicSecret(const BasicSecret&) = delete;
    BasicSecret& operator=(const BasicSecret&) = delete;
    ~BasicSecret() { WipeText(text_); }

    bool Empty() const { return text_.empty(); }
    std::size_t Size() const { return text_.size(); }
    std::basic_string_view<Char> View() const { return text_; }
    Char* Data() { return text_.data(); }

    // A character at the end, for a secret read one at a time: a buffer it outgrows is wiped before
    // it goes, so the text is never left behind in freed memory.
    void Append(Char c) {
        if (text_.size() == text_.capacity()) {
            std::basic_string<Char> larger;
            larger.reserve(std::max<std::size_t>(64, 2 * text_.capacity()));
            larger.assign(text_);
            WipeText(text_);
            text_.swap(larger);
        }
        text_.push_back(c);
    }
    // Shortens the text in place; what is cut off is wiped.
    void Truncate(std::size_t length) {
        if (length >= text_.size()) return;
        WipeMemory(text_.data() + length, (text_.size() - length) * sizeof(Char));
        text_.resize(length);
    }

private:
    // The whole buffer: past the end may lie what was cut off, or what a move out of a short string
    // left behind.
    static void WipeText(std::basic_string<Char>& text) {
        text.resize(text.capacity());
        WipeMemory(text.data(), text.size() * sizeof(Char));
        text.clear();
    }

    std::basic_string<Char> text_;
};

using Secret = BasicSecret<char>;
using WideSecret = BasicSecret<wchar_t>;

// Key material that is wiped when it goes.
class SecretBytes {
public:
    explicit SecretBytes(std::size_t size = 0) : bytes_(size) {}
    SecretBytes(SecretBytes&&) = default;
    SecretBytes& operator=(SecretBytes&&) = default;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { Wipe(bytes_); }
    std::span<std::uint8_t> Span() { return bytes_; }
    std::span<const std::uint8_t> Span() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace pakto
