// Second starts: the files and the "auto" of a start that found Pakto running.
#include "settings/settings.h"
#include "ui/main_form.h"

namespace pakto {

void TfrmMain::StartRequestArrived(StartRequest request) {
    startRequests_.push_back(std::move(request));
}

AfterHandler TfrmMain::HandlerEnded() {
    state_.HandlerEnded();
    if (state_.HandlerInProgress()) return AfterHandler::Nothing;
    if (StartRequestWaiting()) return AfterHandler::HandleRequest;
    return state_.CloseWanted() && !IsBusy() ? AfterHandler::EndRun : AfterHandler::Nothing;
}

void TfrmMain::HandleStartRequest() {
    if (!StartRequestWaiting() || state_.SessionEnding()) return;
    const StartRequest request = std::move(startRequests_.front());
    startRequests_.pop_front();
    if (!request.autoRun) {
        TakeCommandLine(request.paths);
        WMTrayNotify(kTrayLeftButtonDown);
        return;
    }
    // As a fresh "auto" start would: its files only, then the unattended run, now rather than at a
    // first paint, which a window shown long ago never gets again.
    c_.ListBox.Clear();
    TakeCommandLine(request.paths);
    // A run still pending from this Pakto's own start would pack the handed files a second time.
    values_.AutoRun = false;
    if (!WindowSettings(s_.profile, values_.IniPath).StartHidden()) WMTrayNotify(kTrayLeftButtonDown);
    RunUnattended();
}

}  // namespace pakto
