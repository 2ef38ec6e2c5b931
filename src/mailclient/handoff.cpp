#include "mailclient/handoff.h"

#include <chrono>

#include "settings/settings.h"

namespace pakto {

using std::chrono::milliseconds;

bool WaitForEditorWindow(const Services& services, const std::string& iniPath) {
    for (int attempt = 0; attempt < kEditorSearches; ++attempt) {
        services.waiter.Wait(milliseconds(500));
        services.application.ProcessMessages();
        const std::string title = ReadIniString(services.profile, iniPath, kSettingsSection, "EditorTitel");
        if (const auto editor = services.windowFinder.FindTopLevel(title)) {
            services.windowFinder.BringToFront(*editor);
            return true;
        }
    }
    return false;
}

void PauseBeforeDeletion(const Services& services) {
    for (int pause = 0; pause < 5; ++pause) {
        services.waiter.Wait(milliseconds(400));
        services.application.ProcessMessages();
    }
}

}  // namespace pakto
