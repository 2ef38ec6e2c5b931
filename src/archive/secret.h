#pragma once
// Overwriting the copies of a password the program makes, before their memory goes back.
#include <string>

namespace pakto {

// Through a volatile pointer, so the stores are not dropped as dead.
inline void WipeSecret(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
    secret.clear();
}

}  // namespace pakto
