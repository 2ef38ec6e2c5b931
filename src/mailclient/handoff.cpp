#include "mailclient/handoff.h"

#include <chrono>

namespace pakto {

using std::chrono::milliseconds;

bool WaitForEditorWindow(const Services& services, const EditorTitle& editorTitle, const EditorProgram& program,
                         const StopWaiting& stop) {
    for (int attempt = 0; attempt < kEditorSearches; ++attempt) {
        services.waiter.Wait(milliseconds(500));
        services.application.ProcessMessages();
        if (stop()) return false;
        const std::string title = editorTitle();
        const auto editor = title.empty()
                                ? services.windowFinder.FindNewWindowOf(program.executable, program.windowsBefore)
                                : services.windowFinder.FindTopLevel(title);
        if (editor) {
            services.windowFinder.BringToFront(*editor);
            return true;
        }
    }
    return false;
}

void PauseBeforeDeletion(const Services& services, const StopWaiting& stop) {
    for (int pause = 0; pause < 5 && !stop(); ++pause) {
        services.waiter.Wait(milliseconds(400));
        services.application.ProcessMessages();
    }
}

}  // namespace pakto
