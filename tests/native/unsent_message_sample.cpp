// Writes the unsent message for one archive, so a MIME reader other than the tests' own can check
// it: unsent_message_sample ATTACHMENT-NAME ARCHIVE MESSAGE
#include <fstream>
#include <iostream>

#include "mailclient/unsent_message.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: unsent_message_sample ATTACHMENT-NAME ARCHIVE MESSAGE\n";
        return 2;
    }
    std::ifstream archive(argv[2], std::ios::binary);
    std::ofstream message(argv[3], std::ios::binary);
    if (!archive || !message) return 1;
    pakto::ComposeUnsentMessage(
        argv[1], pakto::MessageDate(1'797'500'000),
        [&archive](std::span<std::uint8_t> buffer) {
            archive.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            return static_cast<std::size_t>(archive.gcount());
        },
        [&message](std::string_view text) { message.write(text.data(), static_cast<std::streamsize>(text.size())); });
    return message.good() ? 0 : 1;
}
