#pragma once
// How an archive's entries are encrypted; chosen in the window, carried unchanged to the writer.

namespace pakto::zip {

enum class Encryption { Aes256, ZipCrypto };

}  // namespace pakto::zip
