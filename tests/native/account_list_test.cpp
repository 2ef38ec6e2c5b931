#include <gtest/gtest.h>

#include "fakes/fake_controls.h"
#include "fakes/fake_registry.h"
#include "fakes/main_form_fixture.h"
#include "mailclient/account_list.h"
#include "mailclient/registry_reader.h"

namespace pakto {
namespace {

using fakes::FakeDropDownList;
using fakes::FakeRegistry;
using Entries = std::vector<std::string>;

using fakes::kTheBatDepot;

struct Accounts {
    FakeRegistry registry;
    FakeDropDownList list;
    std::string error;

    Accounts& Count(std::int32_t count) {
        registry.SetDword(kTheBatDepot, "Count", count);
        return *this;
    }
    Accounts& User(int n, const std::string& name) {
        registry.SetText(kTheBatDepot, "User #" + std::to_string(n), name);
        return *this;
    }
    Accounts& Default(const std::string& name) {
        registry.SetText(kTheBatDepot, "Default", name);
        return *this;
    }
    Accounts& Fill() {
        try {
            FillAccountList(registry, list);
        } catch (const RegistryError& e) {
            error = e.what();
        }
        return *this;
    }
};

TEST(AccountListTest, ListsEveryNumberAndSelectsTheLastEntryEqualToDefaultElseTheFirst) {
    struct Case {
        const char* what;
        Accounts accounts;
        Entries entries;
        int selected;
    };
    Case cases[] = {
        {"last equal entry wins", Accounts().Count(3).User(1, "Work").User(2, "Private").User(3, "Work").Default("Work"),
         {"Work", "Private", "Work"}, 2},
        {"case counts", Accounts().Count(2).User(1, "Work").User(2, "Private").Default("work"),
         {"Work", "Private"}, 0},
        {"a trailing blank counts", Accounts().Count(2).User(1, "Work").User(2, "Private").Default("Private "),
         {"Work", "Private"}, 0},
        {"gaps give empty entries", Accounts().Count(5).User(1, "Work").User(2, "Private").Default("Other"),
         {"Work", "Private", "", "", ""}, 0},
        {"no Default picks the last empty entry", Accounts().Count(5).User(1, "Work").User(2, "Private"),
         {"Work", "Private", "", "", ""}, 4},
        {"Count 0", Accounts().Count(0).User(1, "Work"), {}, -1},
        {"Count -1", Accounts().Count(-1).User(1, "Work"), {}, -1},
        {"no Count", Accounts().User(1, "Work"), {}, -1},
        {"no key", Accounts(), {}, -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.accounts.Fill();
        EXPECT_EQ(c.accounts.list.items(), c.entries);
        EXPECT_EQ(c.accounts.list.SelectedIndex(), c.selected);
        EXPECT_EQ(c.accounts.error, "");
        EXPECT_EQ(c.accounts.registry.openKeys, 0);
    }
}

TEST(AccountListTest, NamesAreTakenVerbatim) {
    Accounts accounts;
    accounts.Count(2).User(2, "Büro").Default("Büro");
    accounts.registry.SetText(kTheBatDepot, "User #1", "%USERNAME%", RegistryType::ExpandString);
    accounts.Fill();
    EXPECT_EQ(accounts.list.items(), (Entries{"%USERNAME%", "Büro"}));
    EXPECT_EQ(accounts.list.Text(), "Büro");
}

TEST(AccountListTest, AFailedReadKeepsWhatWasAddedSelectsNothingAndClosesTheKey) {
    struct Case {
        const char* what;
        Accounts accounts;
        Entries entries;
        std::string error;
    };
    Case cases[] = {
        {"Count as text", Accounts().User(1, "Work"), {}, "Ungültiger Datentyp für 'Count'"},
        {"Count of 8 bytes", Accounts().User(1, "Work"), {}, "Konnte Daten für 'Count' nicht holen"},
        {"an account as number", Accounts().Count(2).User(1, "Work").Default("Work"), {"Work"},
         "Ungültiger Datentyp für 'User #2'"},
        {"Default as number", Accounts().Count(2).User(1, "Work").User(2, "Private"), {"Work"},
         "Ungültiger Datentyp für 'Default'"},
    };
    cases[0].accounts.registry.SetText(kTheBatDepot, "Count", "2");
    cases[1].accounts.registry.SetRaw(kTheBatDepot, "Count", RegistryType::Binary, std::vector<std::uint8_t>(8, 0));
    cases[2].accounts.registry.SetDword(kTheBatDepot, "User #2", 2);
    cases[3].accounts.registry.SetDword(kTheBatDepot, "Default", 1);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.accounts.Fill();
        EXPECT_EQ(c.accounts.error, c.error);
        EXPECT_EQ(c.accounts.list.items(), c.entries);
        EXPECT_EQ(c.accounts.list.SelectedIndex(), -1);
        EXPECT_EQ(c.accounts.registry.openKeys, 0);
    }
}

TEST(AccountListTest, CountIsBoundedAtTenThousandEntries) {
    Accounts accounts;
    accounts.Count(2'000'000'000).User(1, "Work").Fill();
    EXPECT_EQ(accounts.list.Count(), 10'000);
    EXPECT_EQ(accounts.list.SelectedIndex(), 9'999);  // no Default: the last empty entry
}

class LoadAccountsTest : public testing::Test, protected fakes::MainFormFixture {};

TEST_F(LoadAccountsTest, WindowCreationFillsTheList) {
    registry.SetDword(kTheBatDepot, "Count", 1);
    registry.SetText(kTheBatDepot, "User #1", "Work");
    form.FormCreate();
    EXPECT_EQ(cmb_Accounts.Text(), "Work");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(LoadAccountsTest, ItsErrorIsShownWithAFullStopAndSkipsTheRestOfTheStart) {
    registry.SetText(kTheBatDepot, "Count", "2");
    SetSetting("Archiv", "D:\\a.zip");
    files.files = {"D:\\x.txt"};
    process.arguments = {"auto", "D:\\x.txt"};
    form.FormCreate();
    // "'" sorts before ".": no full stop is added
    EXPECT_EQ(dialogs.errors, Entries{"Ungültiger Datentyp für 'Count'"});
    EXPECT_EQ(edt_Archive.Text(), "D:\\a.zip");  // the settings came first
    EXPECT_TRUE(ListBox.items().empty());
    EXPECT_FALSE(values.AutoRun);
    EXPECT_EQ(registry.openKeys, 0);
}

}  // namespace
}  // namespace pakto
