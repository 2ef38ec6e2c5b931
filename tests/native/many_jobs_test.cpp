// One Pakto runs many jobs and hand-offs in a row, for second starts and clicks alike: a seeded walk
// of random steps, with what must hold after each one checked as it goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/main_form_fixture.h"
#include "mailclient/default_mail_program.h"
#include "mailclient/new_outlook.h"
#include "platform/simple_mapi.h"

namespace pakto {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* kBatExe = "C:\\Programme\\The Bat!\\thebat.exe";
constexpr const char* kTemp = "C:\\Temp\\";
const Texts kExisting = {"D:\\A.txt", "D:\\b.txt", "D:\\c.txt"};
constexpr const char* kMissing = "D:\\fehlt.txt";
constexpr const char* kFolder = "D:\\Ordner";
constexpr const char* kOlk = "C:\\Program Files\\WindowsApps\\olk.exe";

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// One Pakto from its start to the end of its run, driven as the real window drives the form: every
// handler counted, posted requests delivered whenever messages are handled, a close answered.
class Pakto {
public:
    Pakto(std::mt19937& random, std::ostringstream& log) : random_(random), log_(log) {
        auto& f = *fixture_;
        program_ = static_cast<Program>(Pick(3));
        f.registry.RegisterTheBat(kBatExe, "Work");
        f.registry.SetMachineText("Software\\Clients\\Mail", "", "Thunderbird");
        f.registry.SetMachineText("Software\\Clients\\Mail\\Thunderbird", "DLLPath", "C:\\mozMapi32.dll");
        f.registry.SetText(kNewOutlookAppPathKey, "", kOlk);
        if (program_ == Program::Mapi) f.SetSetting("Mailprogramm", "MAPI");
        if (program_ == Program::NewOutlook) f.SetSetting("Mailprogramm", "NeuesOutlook");
        f.files.files = {kBatExe, kOlk, kExisting[0], kExisting[1], kExisting[2]};
        f.files.directories = {kTemp, kFolder};
        f.form.FormCreate();
        archive_ = f.edt_Archive.Text();
        f.application.onProcessMessages = [this] { DeliverPosted(); };
        f.window.onClose = [this] {
            if (fixture_->form.WMClose()) EndRun();
        };
        f.ZipMaster.during = [this] { DuringJob(); };
        f.ZipMaster.write = [this](const std::string& path) {
            ++archivesWritten;
            fixture_->files.Write(path);
            // bytes of its own for each archive, short enough for one line of base64
            fixture_->messageFiles.archives[path] = "PK Nr. " + std::to_string(archivesWritten);
            written_ = path;
        };
        f.files.onRemove = [this](const std::string& path) { Removed(path); };
        f.launcher.onLaunch = [this] { HandedOver(ArchiveOfLaunch()); };
        ++runs;
        f.mapi.onSendMail = [this] { HandedOver(fixture_->mapi.calls.back().path); };
        f.dialogs.onInformation = [this](const std::string&) { MaybeArrive(6); };
        f.waiter.onWait = [this] { MaybeArrive(10); };
    }

    bool Ended() const { return ended_; }
    // What the walks did, for the line they print.
    static inline int runs = 0, archivesWritten = 0, handOffs = 0;

    void Step() {
        auto& f = *fixture_;
        ChangeSomething();
        switch (Pick(20)) {
        case 0:
        case 1:
        case 2: {
            Texts dropped{Any()};
            if (Chance(2)) dropped.push_back(Any());
            Log("drop");
            Handler([&] { f.form.WMDropFiles(dropped); });
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: {
            const bool autoRun = Chance(3) != 0;
            Texts paths;
            for (int n = Pick(3); n > 0; --n) paths.push_back(Any());
            Log(autoRun ? "second start auto" : "second start");
            Arrive(autoRun, paths);
            if (Chance(3)) DeliverPosted();
            break;
        }
        case 8:
        case 9:
        case 10:
        case 11:
            Log("Archiv erst.");
            Handler([&] { f.form.btn_ArchiveClick(); }, Origin::Click);
            break;
        case 12:
        case 13:
        case 14:
            // a user clicks only what is enabled
            if (!f.btn_Mail.IsEnabled()) break;
            Log("Neue Mail");
            Handler([&] { f.form.btn_MailClick(); }, Origin::Click);
            break;
        case 15:
        case 16:
            Log("Datei/Liste löschen");
            Handler([&] { Chance(2) ? f.form.btn_DeleteClick() : f.form.btn_ClearClick(); });
            break;
        case 17:
            if (!Chance(3)) break;
            Log("Beenden");
            Handler([&] { f.form.btn_CloseClick(); });
            break;
        default:
            Log("messages");
            DeliverPosted();
            break;
        }
        // Windows ends the process once the session has ended.
        if (sessionEnded_ && !f.form.HandlerInProgress()) ended_ = true;
        CheckIdle();
    }

    // At the end of a walk: what waits is delivered, and nothing was dropped.
    void Finish() {
        DeliverPosted();
        CheckIdle();
    }

private:
    enum class Origin { Other, Click, Request };

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int oneIn) { return Pick(oneIn) == 0; }
    void Log(const std::string& what) {
        static constexpr const char* kProgram[] = {"", " [MAPI]", " [neues Outlook]"};
        log_ << what << kProgram[static_cast<int>(program_)] << "\n";
    }

    std::string Any() {
        switch (Pick(6)) {
        case 0: return kMissing;
        case 1: return kFolder;
        case 2: return fixture_->edt_Archive.Text();  // the archive itself
        default: return kExisting[Pick(3)];
        }
    }

    // What the user or an editor changes between steps: ticks, password, archive path, settings.
    void ChangeSomething() {
        auto& f = *fixture_;
        switch (Pick(8)) {
        case 0: f.cbx_Passwort.SetChecked(!f.cbx_Passwort.IsChecked()); f.form.cbx_PasswortClick(); break;
        case 1: f.edt_Passwort.SetText(Chance(2) ? "" : "geheim"); break;
        case 2: f.cbx_DeleteArchive.SetChecked(!f.cbx_DeleteArchive.IsChecked()); break;
        case 3: f.cbx_AutoClose.SetChecked(Chance(4)); break;
        case 4: f.cbx_DynArcName.SetChecked(!f.cbx_DynArcName.IsChecked()); break;
        case 5: f.edt_Archive.SetText(Chance(3) ? "X:\\fehlt\\a.zip" : archive_); break;
        case 6: f.SetSetting("Mailprogramm", Chance(2) ? "MAPI" : "TheBat"); break;
        default: f.SetSetting("EditorTitel", Chance(2) ? "Neue Nachricht" : ""); break;
        }
        f.ZipMaster.outcome = Chance(5) ? ZipOutcome{false, "Datenträger voll"} : ZipOutcome{true, ""};
        f.mapi.result = Chance(4) ? (Chance(2) ? kMapiUserAbort : 2u) : kMapiSuccess;
        f.launcher.launchFailure = Chance(8) ? std::optional<std::string>("Zugriff verweigert") : std::nullopt;
        // every archive is over a tiny limit: the question comes, and Nein hands nothing off
        if (Chance(6)) f.SetSetting("Mailgrenze", Chance(2) ? "0,0000001" : "");
        f.dialogs.answer = !Chance(4);
        f.windowFinder.editorTitle = "Neue Nachricht";
        f.windowFinder.editorFromSearch = Chance(4) ? 0 : 1 + Pick(3);
        f.windowFinder.searches = 0;
    }

    void Arrive(bool autoRun, const Texts& paths) {
        fixture_->form.StartRequestArrived({autoRun, paths});
        ++posted_;
    }
    void MaybeArrive(int oneIn) {
        if (!ended_ && Chance(oneIn)) {
            Log("  second start meanwhile");
            Arrive(Chance(2), {Any()});
        }
    }

    // As the real window's Guarded: a request waits while any handler runs.
    void Handler(const std::function<void()>& handler, Origin origin = Origin::Other) {
        if (ended_) return;
        auto& f = *fixture_;
        const Origin outer = origin_;
        if (origin != Origin::Other) {
            origin_ = origin;
            written_.clear();
            tookArchive_ = false;
        }
        f.form.HandlerStarted();
        handler();
        origin_ = outer;
        switch (f.form.HandlerEnded()) {
        case AfterHandler::HandleRequest: ++posted_; break;
        case AfterHandler::EndRun: EndRun(); break;
        case AfterHandler::Nothing: break;
        }
    }

    void DeliverPosted() {
        while (posted_ > 0 && !ended_) {
            --posted_;
            auto& f = *fixture_;
            if (f.form.HandlerInProgress()) continue;
            Log("  request handled");
            Handler([&] { f.form.HandleStartRequest(); }, Origin::Request);
        }
    }

    // Inside the engine's Add: requests, logoff questions and the session's end may come.
    void DuringJob() {
        auto& f = *fixture_;
        EXPECT_EQ(f.form.State().Doing(), Activity::Packing);
        EXPECT_FALSE(f.form.WMQueryEndSession());
        EXPECT_TRUE(f.window.shutdownHeldFor.has_value());
        MaybeArrive(6);
        if (Chance(40)) {
            Log("  logoff cancelled");
            f.form.WMEndSession(false);
        }
        if (Chance(80)) {
            Log("  session ends");
            f.ZipMaster.outcome = {false, "abgebrochen"};
            f.form.WMEndSession(true);
            sessionEnded_ = true;
        }
        if (Chance(60)) {
            Log("  Alt+F4");
            f.window.Close();
        }
    }

    // The archive in the message file the new Outlook was started with, known by its bytes.
    std::string ArchiveInMessage(std::string messagePath) const {
        const auto& files = fixture_->messageFiles;
        messagePath = messagePath.substr(1, messagePath.size() - 2);  // the quotes
        const auto name = messagePath.substr(messagePath.find_last_of('\\') + 1);
        const std::string& message = files.folder.at(name).contents;
        for (const auto& [path, bytes] : files.archives) {
            if (message.find("\r\n" + Base64(bytes) + "\r\n") != std::string::npos) return path;
        }
        return {};
    }

    std::string ArchiveOfLaunch() const {
        const auto& launch = fixture_->launcher.launches.back();
        if (launch.file == kOlk) return ArchiveInMessage(launch.parameters);
        const std::string& parameters = launch.parameters;
        const auto at = parameters.find("FILE=\"");
        if (at == std::string::npos) return {};
        const auto start = at + 6;
        return parameters.substr(start, parameters.find('"', start) - start);
    }

    // The mail program gets an archive: the one this request's own job just wrote, or for a click
    // the one the last job wrote.
    void HandedOver(const std::string& archive) {
        ++handOffs;
        SCOPED_TRACE(archive);
        EXPECT_FALSE(sessionEnded_) << "handed over after the session ended";
        EXPECT_FALSE(ended_) << "a hand-off began after the run ended";
        if (origin_ == Origin::Request) {
            EXPECT_FALSE(written_.empty()) << "an unattended run whose job wrote nothing handed an archive over";
            EXPECT_EQ(archive, written_);
        } else {
            EXPECT_TRUE(fixture_->form.State().LastJobWrote());
        }
        const auto& f = *fixture_;
        tookArchive_ = program_ == Program::Mapi         ? MailProgramTookArchive(f.mapi.result)
                       : program_ == Program::NewOutlook ? !f.launcher.launchFailure.has_value()
                                                         : true;
    }

    // "Löschen" deletes only an archive that a job wrote and a mail program took.
    void Removed(const std::string& path) {
        auto& f = *fixture_;
        if (f.form.State().Doing() != Activity::HandingOff) return;
        SCOPED_TRACE(path);
        EXPECT_TRUE(tookArchive_) << "deleted an archive no mail program took";
        const auto& written = f.form.State().Written();
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(f.files.IdentityOf(path), *written);
    }

    void EndRun() {
        auto& f = *fixture_;
        Log("  the run ends");
        if (!sessionEnded_) EXPECT_FALSE(f.form.StartRequestWaiting()) << "requests taken were dropped at the end";
        ended_ = true;
    }

    // Idle: not busy, no logoff held back, no job half done, and every request taken either handled
    // or still to be delivered.
    void CheckIdle() {
        auto& f = *fixture_;
        if (ended_ || f.form.HandlerInProgress()) return;
        EXPECT_FALSE(f.form.IsBusy());
        EXPECT_FALSE(f.window.shutdownHeldFor.has_value());
        EXPECT_TRUE(f.form.WMQueryEndSession());
        if (f.form.StartRequestWaiting()) EXPECT_GT(posted_, 0) << "a request waits with nothing to deliver it";
    }

    std::mt19937& random_;
    std::ostringstream& log_;
    std::unique_ptr<fakes::MainFormFixture> fixture_ = std::make_unique<fakes::MainFormFixture>();
    enum class Program { TheBat, Mapi, NewOutlook };
    Program program_ = Program::TheBat;
    std::string archive_;
    int posted_ = 0;
    Origin origin_ = Origin::Other;
    std::string written_;  // what the engine wrote for the click or request in progress
    bool tookArchive_ = false;
    bool sessionEnded_ = false;
    bool ended_ = false;
};

// The same walks at every run; PAKTO_WALK_SEED walks another.
std::vector<unsigned> Seeds() {
    if (const char* given = std::getenv("PAKTO_WALK_SEED")) return {static_cast<unsigned>(std::strtoul(given, nullptr, 10))};
    return {20261217u, 4711u};
}

class ManyJobsTest : public testing::TestWithParam<unsigned> {};

TEST_P(ManyJobsTest, ARandomWalkOfStepsKeepsEveryJobToItself) {
    const unsigned seed = GetParam();
    constexpr int kSteps = 3000;
    std::mt19937 random(seed);
    Pakto::runs = Pakto::archivesWritten = Pakto::handOffs = 0;
    std::ostringstream log;
    auto pakto = std::make_unique<Pakto>(random, log);
    for (int step = 0; step < kSteps && !HasFailure(); ++step) {
        pakto->Step();
        if (pakto->Ended()) {
            log << "--- a new Pakto\n";
            pakto = std::make_unique<Pakto>(random, log);
        }
    }
    if (!HasFailure()) pakto->Finish();
    std::cout << "seed " << seed << ": " << kSteps << " steps, " << Pakto::runs << " runs of Pakto, "
              << Pakto::archivesWritten << " archives written, " << Pakto::handOffs << " hand-offs\n";
    if (HasFailure()) {
        const std::string steps = log.str();
        const auto tail = steps.size() > 3000 ? steps.substr(steps.size() - 3000) : steps;
        ADD_FAILURE() << "seed " << seed << " (rerun with PAKTO_WALK_SEED=" << seed << "); the last steps:\n" << tail;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ManyJobsTest, testing::ValuesIn(Seeds()));

}  // namespace
}  // namespace pakto
