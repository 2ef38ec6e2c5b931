#pragma once
// Message files for the new Outlook on the Win32 API, in "Pakto" below the user's temporary folder.
#include <string>

#include "platform/message_files.h"

namespace pakto::win32 {

class MessageFiles : public IMessageFiles {
public:
    // The folder "Pakto" in the user's temporary folder.
    MessageFiles();
    // Another folder, ending in a backslash; for tests.
    explicit MessageFiles(std::string folder) : folder_(std::move(folder)) {}

    std::unique_ptr<IArchiveReader> OpenArchive(const std::string& path) override;
    std::unique_ptr<IMessageFileWriter> CreateMessageFile() override;
    void RemoveMessageFilesOlderThan(std::chrono::seconds age) override;
    std::int64_t UnixTimeNow() const override;

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace pakto::win32
