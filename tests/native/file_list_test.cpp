#include <gtest/gtest.h>

#include <set>

#include "fakes/main_form_fixture.h"

namespace pakto {
namespace {

class FileListTest : public testing::Test, protected fakes::MainFormFixture {};

// The list sorts by itself (the fake as the real control, see fakes_test.cpp); the logic adds every
// dropped path, a repeated one too.
TEST_F(FileListTest, DropsAddEveryPathAndKeepDuplicates) {
    form.WMDropFiles({"C:\\D\\c.txt", "C:\\D\\a.txt"});
    form.WMDropFiles({"C:\\D\\B.txt", "C:\\D\\a.txt"});
    const std::multiset<std::string> listed(ListBox.items().begin(), ListBox.items().end());
    EXPECT_EQ(listed, (std::multiset<std::string>{"C:\\D\\a.txt", "C:\\D\\a.txt", "C:\\D\\B.txt", "C:\\D\\c.txt"}));
    EXPECT_TRUE(dialogs.information.empty());
}

TEST_F(FileListTest, EachDroppedFolderIsRefusedOnceAndTheFilesAreStillTaken) {
    files.directories = {"C:\\Ordner1", "C:\\Ordner2"};
    form.WMDropFiles({"C:\\Ordner1", "C:\\x.txt", "C:\\Ordner2", "C:\\y.txt", "C:\\fehlt.txt"});
    EXPECT_EQ(dialogs.information,
              (std::vector<std::string>{"Verzeichnisse nicht erlaubt.", "Verzeichnisse nicht erlaubt."}));
    // existence is not checked at the drop
    EXPECT_EQ(ListBox.items(), (std::vector<std::string>{"C:\\fehlt.txt", "C:\\x.txt", "C:\\y.txt"}));
}

// That a removal leaves no selection is the list's own doing, tested on the real control.
TEST_F(FileListTest, DeleteRemovesTheSelectedEntryOnly) {
    form.WMDropFiles({"a", "b", "c"});
    form.btn_DeleteClick();  // nothing selected
    EXPECT_EQ(ListBox.Count(), 3);
    ListBox.Select(1);
    form.btn_DeleteClick();
    EXPECT_EQ(ListBox.items(), (std::vector<std::string>{"a", "c"}));
    form.btn_ClearClick();
    EXPECT_EQ(ListBox.Count(), 0);
    form.btn_ClearClick();
    EXPECT_TRUE(dialogs.information.empty());
}

}  // namespace
}  // namespace pakto
