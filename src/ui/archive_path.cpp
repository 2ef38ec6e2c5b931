#include "ui/archive_path.h"

namespace pakto {

std::string ApplyZipExtension(const std::string& path) {
    const auto last = path.find_last_of(".\\:");
    if (last != std::string::npos && path[last] == '.') return path.substr(0, last) + ".zip";
    return path + ".zip";
}

std::string FileNamePart(const std::string& path) {
    const auto last = path.find_last_of("\\:");
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string DirectoryPart(const std::string& path) {
    const auto last = path.find_last_of("\\:");
    return last == std::string::npos ? std::string{} : path.substr(0, last + 1);
}

}  // namespace pakto
