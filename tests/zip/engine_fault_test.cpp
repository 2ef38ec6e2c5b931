// Requests the engine must refuse, or fail, before they cost the user a file: each case names its
// file and cause, and leaves every file in the folder (the listed ones and the archive already at
// the target) as it was, with no temporary file beside them. And files that are one file under
// several names are packed once, while equal path text that names two files packs both.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "memory_files.h"
#include "zip/archive_writer.h"

namespace pakto::zip {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every entry below the folder: files with their bytes, links with their target.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) entries[name] = ReadAll(entry.path());
        else entries[name] = "folder";
    }
    return entries;
}

// Runs in a fresh folder, which is the working directory meanwhile: paths may be relative.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("pakto-engine-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder / "in");
        fs::create_directories(folder / "out");
        previous = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    fs::path folder;
    fs::path previous;
};

// Lowers the address space limit so that only a few more thread stacks fit, for as long as it lives.
class ThreadStarvation {
public:
    ThreadStarvation() {
        getrlimit(RLIMIT_AS, &saved_);
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        rlimit tight = saved_;
        tight.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + 64 * 1024 * 1024;
        setrlimit(RLIMIT_AS, &tight);
    }
    ~ThreadStarvation() { setrlimit(RLIMIT_AS, &saved_); }
    ThreadStarvation(const ThreadStarvation&) = delete;
    ThreadStarvation& operator=(const ThreadStarvation&) = delete;

private:
    rlimit saved_{};
};

struct Request {
    std::string archive;
    std::vector<std::string> files;
    Options options;
};

struct FaultCase {
    std::string name;
    // what the user asked for; may add links to the folder first
    std::function<Request()> prepare;
    bool refused;              // the request itself (pakto-zip: exit 2), not a file (exit 1)
    std::string file;          // the path the result names
    std::string message;       // a part of the message
    bool starveThreads = false;
};

class EngineFaultTest : public FolderTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EngineFaultTest, RefusesOrFailsNamingTheFileAndLeavesEverythingAsItWas) {
    const FaultCase& fault = GetParam();
    WriteFile("in/a.txt", std::string(300000, 'a'));
    WriteFile("in/b.txt", "Brief an die Bank\n");
    WriteFile("out/x.zip", "PK\x05\x06 das Archiv von gestern");
    const Request request = fault.prepare();
    const auto before = Snapshot(folder);

    Result result;
    {
        std::optional<ThreadStarvation> starvation;
        if (fault.starveThreads) starvation.emplace();
        result = WriteArchive(request.archive, request.files, request.options);
    }

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refused, fault.refused);
    EXPECT_EQ(result.file, fault.file);
    EXPECT_NE(result.message.find(fault.message), std::string::npos) << result.message;
    if (!fault.file.empty()) {
        EXPECT_NE(result.message.find("\"" + fault.file + "\""), std::string::npos) << result.message;
    }
    EXPECT_EQ(Snapshot(folder), before) << "a file changed, or a temporary file is left";
}

// A file in in/ whose name goes into the archive as it is, and must not.
FaultCase BadName(std::string test, std::string name, std::string message) {
    const std::string path = "in/" + name;
    return {std::move(test),
            [path] {
                WriteFile(path, "Inhalt\n");
                return Request{"out/x.zip", {"in/a.txt", path}, {}};
            },
            false, path, std::move(message)};
}

Options WithPassword(std::string password) {
    Options options;
    options.password = Secret(std::move(password));
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EngineFaultTest,
    ::testing::Values(
        FaultCase{"EmptyPassword", [] { return Request{"out/x.zip", {"in/a.txt"}, WithPassword("")}; }, true, "",
                  "Das Passwort ist leer"},
        // the first file taken for the archive: pakto-zip in/b.txt in/a.txt, with b.txt listed as well
        FaultCase{"ArchiveIsAListedFile",
                  [] { return Request{"in/b.txt", {"in/a.txt", "in/b.txt"}, {}}; }, true, "in/b.txt",
                  "würde die Datei \"in/b.txt\" ersetzen"},
        FaultCase{"ArchiveIsAListedFileWrittenDifferently",
                  [] { return Request{"in/../in/./b.txt", {"in/a.txt", "in/b.txt"}, {}}; }, true, "in/b.txt",
                  "würde die Datei"},
        FaultCase{"ArchiveIsAHardLinkToAListedFile",
                  [] {
                      fs::create_hard_link("in/b.txt", "out/b-link.zip");
                      return Request{"out/b-link.zip", {"in/a.txt", "in/b.txt"}, {}};
                  },
                  true, "in/b.txt", "würde die Datei"},
        FaultCase{"ThreadCannotStart",
                  [] {
                      Options options;
                      options.threads = 200;
                      return Request{"out/x.zip", {"in/a.txt", "in/b.txt"}, std::move(options)};
                  },
                  false, "out/x.zip", "Es konnte kein Thread zum Packen gestartet werden", true},
        // "x:" is no drive letter on POSIX, but a name Windows cannot create, as "./x:" is
        FaultCase{"DriveLetterAlone",
                  [] {
                      WriteFile("x:", "Doppelpunkt");
                      return Request{"out/x.zip", {"in/a.txt", "x:"}, {}};
                  },
                  false, "x:", "den Windows nicht anlegen kann"},
        // a reader takes a name flagged as UTF-8 at its word; Latin-1 under the flag breaks the archive
        BadName("NameNotUtf8", "caf\xE9.txt", "kein gültiges UTF-8"),
        // names POSIX allows and Windows, where the archive goes, cannot create
        BadName("DeviceName", "CON", "den Windows nicht anlegen kann"),
        BadName("DeviceNameWithExtension", "aux.txt", "den Windows nicht anlegen kann"),
        BadName("TrailingDot", "x.", "den Windows nicht anlegen kann"),
        BadName("TrailingSpace", "y ", "den Windows nicht anlegen kann"),
        BadName("Colon", "a:b.txt", "den Windows nicht anlegen kann"),
        BadName("QuestionMark", "q?.txt", "den Windows nicht anlegen kann"),
        // on POSIX a backslash and a drive letter are parts of the name, not folders to drop
        BadName("Backslashes", "evil\\..\\..\\x.txt", "den Windows nicht anlegen kann"),
        FaultCase{"DriveLetter",
                  [] {
                      WriteFile("C:secret.txt", "geheim");
                      return Request{"out/x.zip", {"in/a.txt", "C:secret.txt"}, {}};
                  },
                  false, "C:secret.txt", "den Windows nicht anlegen kann"},
        // the colon belongs to the name when it is not a drive's ("./x:" is the file x:)
        FaultCase{"ColonAfterTheStart",
                  [] {
                      WriteFile("x:", "Doppelpunkt");
                      return Request{"out/x.zip", {"in/a.txt", "./x:"}, {}};
                  },
                  false, "./x:", "den Windows nicht anlegen kann"}),
    [](const auto& info) { return info.param.name; });

class IdentityTest : public FolderTest {
protected:
    std::vector<test::ReadEntry> Pack(const std::vector<std::string>& files) {
        const auto result = WriteArchive("out/x.zip", files, {});
        EXPECT_TRUE(result.ok) << result.message;
        const auto bytes = ReadAll("out/x.zip");
        return test::Parse({bytes.begin(), bytes.end()}).entries;
    }
    static std::map<std::string, std::string> Contents(const std::vector<test::ReadEntry>& entries) {
        std::map<std::string, std::string> out;
        for (const auto& e : entries) {
            const auto data = test::Extract(e);
            out[e.name] = std::string(data.begin(), data.end());
        }
        return out;
    }
};

// The list holding one file twice (under the same name, however the path is written) packs it once;
// a hard or symbolic link is another name the user asked for, packed under it as zip and 7-Zip do.
TEST_F(IdentityTest, OneFileListedTwiceIsPackedOnceItsOtherNamesEach) {
    fs::create_directories("a");
    fs::create_directories("b");
    WriteFile("a/brief.txt", "Sehr geehrte Damen und Herren\n");
    WriteFile("a/anlage.txt", "Anlage\n");
    fs::create_hard_link("a/brief.txt", "b/kopie.txt");
    fs::create_symlink("../a/brief.txt", "b/verweis.txt");
    fs::create_symlink("../a/brief.txt", "b/brief.txt");
    const auto entries = Pack({"a/brief.txt", "a/../a/brief.txt", "b/kopie.txt", "a/anlage.txt", "b/verweis.txt",
                               "./a/brief.txt", "b/brief.txt"});
    const std::string letter = "Sehr geehrte Damen und Herren\n";
    EXPECT_EQ(Contents(entries), (std::map<std::string, std::string>{{"brief.txt", letter},
                                                                     {"kopie.txt", letter},
                                                                     {"anlage.txt", "Anlage\n"},
                                                                     {"verweis.txt", letter}}));
}

TEST_F(IdentityTest, HardAndSymbolicLinksInOneFolderAreThreeEntries) {
    WriteFile("vertrag.txt", "Vertrag\n");
    fs::create_hard_link("vertrag.txt", "kopie.txt");
    fs::create_symlink("vertrag.txt", "link.txt");
    EXPECT_EQ(Contents(Pack({"vertrag.txt", "kopie.txt", "link.txt"})),
              (std::map<std::string, std::string>{
                  {"vertrag.txt", "Vertrag\n"}, {"kopie.txt", "Vertrag\n"}, {"link.txt", "Vertrag\n"}}));
}

// The access time would tell the recipient when each file was last read, and differ between runs;
// the creation slot gets the modification time too (the change time is none, the birth time differs
// from what Pakto under Wine writes).
TEST_F(IdentityTest, NtfsTimesHoldNoAccessTime) {
    WriteFile("brief.txt", "Brief\n");
    const timespec times[2] = {{978307200, 0}, {1893456000, 500}};  // read in 2001, written in 2030
    ASSERT_EQ(::utimensat(AT_FDCWD, "brief.txt", times, 0), 0);
    const auto ticks = [](const timespec& t) {
        return (static_cast<std::uint64_t>(t.tv_sec) + 11644473600) * 10000000 + static_cast<std::uint64_t>(t.tv_nsec) / 100;
    };
    const std::uint64_t modified = ticks(times[1]);
    for (int run = 0; run < 2; ++run) {
        const auto entries = Pack({"brief.txt"});
        ASSERT_EQ(entries.size(), 1u);
        const auto& ntfs = entries[0].centralExtras.at(0x000A);
        ASSERT_EQ(ntfs.size(), 32u);
        EXPECT_EQ(test::Le(ntfs.data() + 8, 8), modified);
        EXPECT_EQ(test::Le(ntfs.data() + 16, 8), modified);
        EXPECT_EQ(test::Le(ntfs.data() + 24, 8), modified);
        ReadAll("brief.txt");  // reading it again changes nothing in the archive
    }
}

// "link/.." is where the link points, one up: not this folder.
TEST_F(IdentityTest, EqualPathTextThroughALinkedFolderIsAnotherFile) {
    fs::create_directories("woanders/tief");
    WriteFile("x.txt", "hier\n");
    WriteFile("woanders/x.txt", "woanders\n");
    fs::create_directory_symlink("woanders/tief", "link");
    const auto entries = Pack({"x.txt", "link/../x.txt"});
    EXPECT_EQ(Contents(entries),
              (std::map<std::string, std::string>{{"x.txt", "hier\n"}, {"x (2).txt", "woanders\n"}}));
}

}  // namespace
}  // namespace pakto::zip
