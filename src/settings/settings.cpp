#include "settings/settings.h"

#include "common/ascii.h"
#include "settings/ini_value.h"

namespace pakto {
namespace {

std::int32_t ReadInteger(const IProfileReader& reader, const std::string& path,
                         const std::string& section, const std::string& key, std::int32_t fallback) {
    return ParseIniInteger(reader.ReadString(path, section, key, "")).value_or(fallback);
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
std::string WindowSettings::ArchivePath() const { return ReadIniString(reader_, path_, kSettingsSection, "Archiv"); }
bool WindowSettings::DeleteArchive() const { return ReadIniBool(reader_, path_, kSettingsSection, "Loeschen"); }
bool WindowSettings::AutoClose() const { return ReadIniBool(reader_, path_, kSettingsSection, "Beenden"); }
bool WindowSettings::AlwaysVisible() const { return ReadIniBool(reader_, path_, kSettingsSection, "Vordergrund"); }
bool WindowSettings::DynamicArchiveName() const {
    return ReadIniBool(reader_, path_, kSettingsSection, "DynamischesArchiv");
}
bool WindowSettings::StartHidden() const { return ReadIniString(reader_, path_, kSettingsSection, "Minimiert") == "1"; }

JobOptions ReadJobOptions(const IProfileReader& reader, const std::string& iniPath) {
    JobOptions options;
    options.level = ReadIniInteger(reader, iniPath, kSettingsSection, "Kompression");
    options.encryption = ReadEncryption(reader, iniPath);
    return options;
}

zip::Encryption ReadEncryption(const IProfileReader& reader, const std::string& iniPath) {
    const std::string chosen = ReadIniString(reader, iniPath, kSettingsSection, "Verschluesselung");
    return EqualsIgnoringAsciiCase(chosen, "ZipCrypto") ? zip::Encryption::ZipCrypto : zip::Encryption::Aes256;
}

std::string ReadEditorTitle(const IProfileReader& reader, const std::string& iniPath) {
    return ReadIniString(reader, iniPath, kSettingsSection, "EditorTitel");
}

MailProgram ReadMailProgram(const IProfileReader& reader, const std::string& iniPath) {
    const std::string chosen = ReadIniString(reader, iniPath, kSettingsSection, "Mailprogramm");
    return EqualsIgnoringAsciiCase(chosen, "MAPI") ? MailProgram::Mapi : MailProgram::TheBat;
}

}  // namespace pakto
