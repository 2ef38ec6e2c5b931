#pragma once
// The waits of the hand-off to the mail client. Both keep the window answering: the waiter handles
// messages while it waits, and the queue is emptied once more after each pause.
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace pakto {

inline constexpr int kEditorSearches = 10;

// Without a title set, the editor is known by its program: a window that was not there before the
// start and belongs to the mail client's executable. Any window without a title would do otherwise,
// and Windows always has some.
struct EditorProgram {
    std::string executable;
    std::vector<WindowId> windowsBefore;
};

// The editor window's title as the settings have it now; empty when none is set.
using EditorTitle = std::function<std::string()>;

// True once waiting has no purpose any more (the session ends).
using StopWaiting = std::function<bool()>;

// Looks for the editor window up to ten times, half a second apart, asking for the title anew each
// time (the settings may be edited meanwhile); brings the window found to the front. Gives up, with
// false, as soon as `stop` says so.
bool WaitForEditorWindow(const Services& services, const EditorTitle& editorTitle, const EditorProgram& program,
                         const StopWaiting& stop);

// Gives the mail client about two seconds to take the archive before it is deleted, or less when
// `stop` says so.
void PauseBeforeDeletion(const Services& services, const StopWaiting& stop);

}  // namespace pakto
