#include <gtest/gtest.h>

#include "ui/archive_path.h"

namespace pakto {
namespace {

TEST(ArchivePath, ExtensionRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Temp\\Paket", "C:\\Temp\\Paket.zip"},
        {"C:\\Temp\\Paket.rar", "C:\\Temp\\Paket.zip"},
        {"C:\\Temp\\a.tar.gz", "C:\\Temp\\a.tar.zip"},
        {"C:\\Temp\\Paket.ZIP", "C:\\Temp\\Paket.zip"},
        {"C:\\Temp\\Paket.zip", "C:\\Temp\\Paket.zip"},
        {"C:\\alt.ordner\\Paket", "C:\\alt.ordner\\Paket.zip"},
        {"C:\\Temp\\", "C:\\Temp\\.zip"},
        {"", ".zip"},
        {"C:x", "C:x.zip"},
        {"C:.x", "C:.zip"},
        {"Bericht.2026.final.doc", "Bericht.2026.final.zip"},
        {"\\\\server\\freigabe.neu\\Paket", "\\\\server\\freigabe.neu\\Paket.zip"},
        {"Paket.", "Paket.zip"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(ApplyZipExtension(path), expected) << path;
}

TEST(ArchivePath, SplitsAtBackslashAndColon) {
    EXPECT_EQ(DirectoryPart("C:\\Temp\\files.zip"), "C:\\Temp\\");
    EXPECT_EQ(FileNamePart("C:\\Temp\\files.zip"), "files.zip");
    EXPECT_EQ(DirectoryPart("C:x.zip"), "C:");
    EXPECT_EQ(FileNamePart("C:x.zip"), "x.zip");
    EXPECT_EQ(DirectoryPart("files.zip"), "");
    EXPECT_EQ(FileNamePart("files.zip"), "files.zip");
    EXPECT_EQ(FileNamePart("C:\\Temp\\"), "");
}

}  // namespace
}  // namespace pakto
