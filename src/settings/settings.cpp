#include "settings/settings.h"

#include "common/ascii.h"
#include "settings/ini_value.h"

namespace pakto {
namespace {

std::int32_t ReadInteger(const IProfileReader& reader, const std::string& path,
                         const std::string& section, const std::string& key, std::int32_t fallback) {
    return ParseIniInteger(reader.ReadString(path, section, key, "")).value_or(fallback);
}

std::string Read(const IProfileReader& reader, const std::string& path, const char* key) {
    return ReadIniString(reader, path, kSettingsSection, key);
}

}  // namespace

std::int32_t ReadIniInteger(const IProfileReader& reader, const std::string& path,
                            const std::string& section, const std::string& key) {
    return ReadInteger(reader, path, section, key, -1);
}

std::string ReadIniString(const IProfileReader& reader, const std::string& path,
                          const std::string& section, const std::string& key) {
    return reader.ReadString(path, section, key, "");
}

bool ReadIniBool(const IProfileReader& reader, const std::string& path, const std::string& section,
                 const std::string& key) {
    return ReadInteger(reader, path, section, key, 0) != 0;
}

std::string GetTempDir(const IFileSystem& files) {
    return files.TempDirectory();
}

int WindowSettings::Left() const { return ReadIniInteger(reader_, path_, kSettingsSection, "FensterX"); }
int WindowSettings::Top() const { return ReadIniInteger(reader_, path_, kSettingsSection, "FensterY"); }
std::string WindowSettings::ArchivePath() const { return Read(reader_, path_, "Archiv"); }
bool WindowSettings::DeleteArchive() const { return Flag("Loeschen"); }
bool WindowSettings::AutoClose() const { return Flag("Beenden"); }
bool WindowSettings::AlwaysVisible() const { return Flag("Vordergrund"); }
bool WindowSettings::DynamicArchiveName() const { return Flag("DynamischesArchiv"); }
bool WindowSettings::StartHidden() const { return Read(reader_, path_, "Minimiert") == "1"; }

bool WindowSettings::Flag(const char* key) const {
    return ReadIniBool(reader_, path_, kSettingsSection, key);
}

JobOptions ReadJobOptions(const IProfileReader& reader, const std::string& iniPath) {
    JobOptions options;
    options.level = ReadIniInteger(reader, iniPath, kSettingsSection, "Kompression");
    options.encryption = ReadEncryption(reader, iniPath);
    return options;
}

zip::Encryption ReadEncryption(const IProfileReader& reader, const std::string& iniPath) {
    return EqualsIgnoringAsciiCase(Read(reader, iniPath, "Verschluesselung"), "ZipCrypto") ? zip::Encryption::ZipCrypto
                                                                                           : zip::Encryption::Aes256;
}

std::string ReadEditorTitle(const IProfileReader& reader, const std::string& iniPath) {
    return Read(reader, iniPath, "EditorTitel");
}

MailProgram ReadMailProgram(const IProfileReader& reader, const std::string& iniPath) {
    return EqualsIgnoringAsciiCase(Read(reader, iniPath, "Mailprogramm"), "MAPI") ? MailProgram::Mapi
                                                                                 : MailProgram::TheBat;
}

}  // namespace pakto
