// How the main dialog arranges the controller's pages: the phase tree, the
// tabs of a group, All mode, the page shown, column widths.

#include "platform/PrivateProfile.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

} // namespace

// The helpers load the table through the controller and not through the dialog's load command, so
// sizing the window and building the tabs and tree are calls of their own here. A test then acts
// as the user on a tree item, tab or button and compares the tree lines, the tab texts, the pages
// shown and the page visible. Pages shown are those that have a tab, or the single page of All
// mode; at most one of them is visible at a time.
class PageArrangementTest : public MainDialogTest {
protected:
    // Starts the dialog and loads the pins example table (pages All, Touch,
    // Order, DefineTable, Hover) with the phases given in the settings file.
    CLundraxDlg& loaded(const std::string& phases, const std::string& table = "offline_pins.csv")
    {
        // Written before the dialog starts, so that both the start and the build of the tree find
        // these phases.
        writeFile("offlinetool.ini", "[ParmPhase]\n" + phases);
        return loadedWithSettings(table);
    }
    // The same with the settings file as it is.
    CLundraxDlg& loadedWithSettings(const std::string& table = "offline_pins.csv")
    {
        started();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(dlg->controller.loadOfflineTable(copyExample(table).c_str()));
        // The page rectangles the tests expect belong to this window size.
        dlg->onSize(1200, 800);
        dlg->buildTabsAndTree();
        return *dlg;
    }

    // The text is the leaf's own, without the indentation of treeLines: the page's index, a space
    // and its name, as in "1 Touch".
    TreeState::Handle item(const std::string& text) const { return itemNamed(dlg->tree(), text); }
    TreeState::Handle group(CLundraxDlg::Group g) const { return dlg->groupItem(g); }

    // Phases 1 to 3 get one page each. All (0) and DefineTable (5) both go under "Unknown", but
    // for different reasons, which the tests of groups and leaves tell apart.
    const char* const kPhases = "All=0\nTouch=1\nOrder=2\nDefineTable=5\nHover=3\n";
};

TEST_F(PageArrangementTest, EveryPageGetsATabAndALeafUnderItsPhase)
{
    CLundraxDlg& d = loaded(kPhases);
    // Two spaces stand for one level of the tree. A leaf's number is the page's index in the table
    // and not its place in the group: Hover is alone in Phase 3 and still reads "4 Hover".
    EXPECT_EQ(treeLines(d.tree()), (Lines{"All", "  Phase 1", "    1 Touch", "  Phase 2", "    2 Order",
                                          "  Phase 3", "    4 Hover", "  Unknown", "    0 All", "    3 DefineTable"}));
    EXPECT_EQ(d.tabs().texts(), (Names{"All", "Touch", "Order", "DefineTable", "Hover"}));
    EXPECT_EQ(d.tabs().current(), 0);
    EXPECT_EQ(shownNames(), (Names{"All", "Touch", "Order", "DefineTable", "Hover"}));
    // All five pages are shown, as each has a tab, but only the page of the current tab is
    // visible.
    EXPECT_EQ(visibleNames(), Names{"All"});
    EXPECT_TRUE(d.pageArea().favoriteInTabs);
    EXPECT_FALSE(d.pageArea().favoriteVisible);
    // Building the tree selects nothing and sets no group's flag; both change only once the user
    // acts on the tree.
    EXPECT_EQ(d.currentGroupItem(), TreeState::kNone);
    for (int g = 0; g < CLundraxDlg::kGroupCount; ++g)
        EXPECT_FALSE(d.groupExpanded(static_cast<CLundraxDlg::Group>(g)));
    // One tab row: the pages start 25 pixels below the tabs' top.
    EXPECT_EQ(d.pageArea().rect, (Rect{10, 25, 985, 494}));
}

TEST_F(PageArrangementTest, ReadingThePhasesWritesAKeyForEveryPage)
{
    loaded("Touch=1\n");
    const std::string file = path("offlinetool.ini");
    // The fallback "missing" tells a key that was not written from one written with the value 0.
    for (const char* page : {"All", "Order", "DefineTable", "Hover"})
        EXPECT_EQ(platform::profileGetString(file, "ParmPhase", page, "missing"), "0") << page;
    EXPECT_EQ(platform::profileGetString(file, "ParmPhase", "Touch", "missing"), "1");
}

// Counts the writes into a file of a folder and the files renamed over it
// while it lives. (A replacement's temporary file is written under its own
// name.)
class WritesOf {
public:
    // The folder is watched and not the file: a rename puts another inode under the name, and a
    // watch on the old file would not see what follows. Without IN_NONBLOCK, count() would hang
    // once the queue is empty.
    WritesOf(const std::string& folder, std::string name)
        : name_(std::move(name))
        , fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_MODIFY | IN_MOVED_TO) >= 0;
    }
    // Closing the descriptor also ends its watch.
    ~WritesOf()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    WritesOf(const WritesOf&) = delete;
    WritesOf& operator=(const WritesOf&) = delete;

    // To be asserted before count() is relied on: a watch that could not be set up also counts 0.
    bool watching() const { return watching_; }
    // Writes and replacements of the file seen so far.
    int count()
    {
        // The events are read in place through an inotify_event pointer, so the buffer needs that
        // type's alignment. It must also hold at least one event with the longest file name, or
        // read() fails.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // read() hands over whole events only, as many as fit. An empty queue gives -1, which
            // ends the loop with the total so far.
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event about the folder itself has length 0 and no name. The name ends with a
                // zero and may be padded with more, so it is compared as a C string and not by its
                // length.
                if (event->len > 0 && name_ == event->name)
                    ++count_;
                // Events differ in size: "offlinetool.ini" takes 16 bytes with its ending zero,
                // which after the 16-byte header makes a step of 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    std::string name_;
    int fd_;
    bool watching_ = false;
    // Kept between calls, so a second count() adds to the first.
    int count_ = 0;
};

TEST_F(PageArrangementTest, ReadingThePhasesWritesTheFileOnlyForAMissingKey)
{
    const std::string file = path("offlinetool.ini");
    // An old time stamp, so that a replacement within the same tick shows.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    struct stat before {};
    // A replacement changes the inode and a write in place changes the modification time, so even
    // a rewrite with equal bytes is noticed. `before` is captured by reference, as it is filled
    // only after this point.
    auto untouched = [&] {
        struct stat now {};
        return ::stat(file.c_str(), &now) == 0 && now.st_ino == before.st_ino
            && now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    };

    writeFile("offlinetool.ini", std::string("[ParmPhase]\n") + kPhases);
    // The stamp is set first and then recorded in `before`; the other way round the comparison
    // would fail on the test's own change.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        // Created after the test has written the file, so that only the dialog's writes are
        // counted. The block ends its life before the next writeFile.
        WritesOf writes(files.dir(), "offlinetool.ini");
        ASSERT_TRUE(writes.watching());
        loadedWithSettings();
        EXPECT_EQ(writes.count(), 0);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(TempFiles::read(file), std::string("[ParmPhase]\n") + kPhases);
    }

    // Hover has no key: it gets one, in a single replacement of the file.
    writeFile("offlinetool.ini", "[ParmPhase]\nAll=0\nTouch=1\nOrder=2\nDefineTable=5\n");
    WritesOf writes(files.dir(), "offlinetool.ini");
    ASSERT_TRUE(writes.watching());
    loadedWithSettings();
    EXPECT_EQ(writes.count(), 1);
    // The new key goes to the end of the section with phase 0, and the lines before it keep their
    // order and values.
    EXPECT_EQ(TempFiles::read(file), "[ParmPhase]\nAll=0\nTouch=1\nOrder=2\nDefineTable=5\nHover=0\n");
}

TEST_F(PageArrangementTest, SelectingAGroupShowsTheTabsOfItsPhase)
{
    CLundraxDlg& d = loaded(kPhases);
    struct Case {
        CLundraxDlg::Group group;
        Names tabs;
    };
    // "Unknown" counts as phase 0: the phase-5 page listed under it gets no tab.
    const std::vector<Case> cases = {
        {CLundraxDlg::kGroupPhase1, {"Touch"}},
        {CLundraxDlg::kGroupPhase3, {"Hover"}},
        {CLundraxDlg::kGroupUnknown, {"All"}},
        {CLundraxDlg::kGroupAll, {"All", "Touch", "Order", "Hover"}},
        {CLundraxDlg::kGroupPhase2, {"Order"}},
    };
    // One dialog runs through all cases, so each selection must replace the tabs left by the one
    // before and not add to them.
    for (const Case& c : cases) {
        d.userSelectedItem(group(c.group));
        EXPECT_EQ(d.tabs().texts(), c.tabs) << c.group;
        EXPECT_EQ(shownNames(), c.tabs) << c.group;
        EXPECT_EQ(visibleNames(), Names{c.tabs.front()}) << c.group;
    }
    // Only the root becomes the current group when selected.
    EXPECT_EQ(d.currentGroupItem(), group(CLundraxDlg::kGroupAll));
    // The tree stays as it was.
    EXPECT_EQ(treeLines(d.tree()).size(), 10u);
}

TEST_F(PageArrangementTest, AGroupWithoutPagesStillActsAsAGroup)
{
    // Three pages share Phase 1 and none has Phase 2; the tabs of a group keep the order of the
    // pages in the table.
    CLundraxDlg& d = loaded("All=0\nTouch=1\nOrder=1\nDefineTable=0\nHover=1\n");
    d.userSelectedItem(group(CLundraxDlg::kGroupPhase1));
    EXPECT_EQ(d.tabs().texts(), (Names{"Touch", "Order", "Hover"}));
    d.userSelectedItem(group(CLundraxDlg::kGroupPhase2));
    EXPECT_TRUE(d.tabs().texts().empty());
    EXPECT_TRUE(shownNames().empty());
    EXPECT_EQ(d.tabs().current(), -1);
    // Selecting a group below the root sets no current group, and none was set before.
    EXPECT_EQ(d.currentGroupItem(), TreeState::kNone);
    // With no tabs the pages start 20 pixels down.
    EXPECT_EQ(d.pageArea().rect, (Rect{10, 20, 985, 494}));
}

TEST_F(PageArrangementTest, ExpandingTogglesTheGroupsFlagAndRebuildsTheTabsWhenItIsSet)
{
    CLundraxDlg& d = loaded(kPhases);
    struct Step {
        CLundraxDlg::Group group;
        bool expand;
        bool flag;
        Names tabs;
        CLundraxDlg::Group current;
    };
    // The steps build on each other: collapsing the root in the fifth step still expects the tab
    // and the current group that expanding Phase 1 left.
    const std::vector<Step> steps = {
        {CLundraxDlg::kGroupPhase2, true, true, {"Order"}, CLundraxDlg::kGroupPhase2},
        // Collapsing clears the flag and changes nothing else.
        {CLundraxDlg::kGroupPhase2, false, false, {"Order"}, CLundraxDlg::kGroupPhase2},
        {CLundraxDlg::kGroupAll, true, true, {"All", "Touch", "Order", "Hover"}, CLundraxDlg::kGroupAll},
        {CLundraxDlg::kGroupPhase1, true, true, {"Touch"}, CLundraxDlg::kGroupPhase1},
        {CLundraxDlg::kGroupAll, false, false, {"Touch"}, CLundraxDlg::kGroupPhase1},
        {CLundraxDlg::kGroupUnknown, true, true, {"All"}, CLundraxDlg::kGroupUnknown},
        {CLundraxDlg::kGroupPhase2, true, true, {"Order"}, CLundraxDlg::kGroupPhase2},
    };
    for (const Step& s : steps) {
        d.userExpanded(group(s.group), s.expand);
        EXPECT_EQ(d.tree().isExpanded(group(s.group)), s.expand);
        EXPECT_EQ(d.groupExpanded(s.group), s.flag) << s.group;
        EXPECT_EQ(d.tabs().texts(), s.tabs) << s.group;
        // Unlike a selection, expanding makes any of these groups the current one, not only the
        // root.
        EXPECT_EQ(d.currentGroupItem(), group(s.current)) << s.group;
    }
    // A leaf has no flag: nothing happens.
    d.userExpanded(item("1 Touch"), true);
    EXPECT_EQ(d.tabs().texts(), Names{"Order"});
}

TEST_F(PageArrangementTest, SelectingALeafShowsThePageAtItsPositionAmongItsSiblings)
{
    CLundraxDlg& d = loaded(kPhases);
    struct Step {
        std::string leaf;
        Names tabs;
        int tab;
        Names visible;
        CLundraxDlg::Group current;
    };
    // The leaf's parent decides the tabs and its place among its siblings the tab. Hover is page 4
    // but the first leaf of Phase 3, so it gets tab 0. DefineTable is second under "Unknown",
    // where the only tab is 0, so no tab is current and no page visible.
    const std::vector<Step> steps = {
        {"4 Hover", {"Hover"}, 0, {"Hover"}, CLundraxDlg::kGroupPhase3},
        {"0 All", {"All"}, 0, {"All"}, CLundraxDlg::kGroupUnknown},
        // The second leaf under "Unknown" names a tab the group does not have.
        {"3 DefineTable", {"All"}, -1, {}, CLundraxDlg::kGroupUnknown},
        {"0 All", {"All"}, 0, {"All"}, CLundraxDlg::kGroupUnknown},
        {"1 Touch", {"Touch"}, 0, {"Touch"}, CLundraxDlg::kGroupPhase1},
    };
    for (const Step& s : steps) {
        d.userSelectedItem(item(s.leaf));
        EXPECT_EQ(d.tabs().texts(), s.tabs) << s.leaf;
        EXPECT_EQ(d.tabs().current(), s.tab) << s.leaf;
        EXPECT_EQ(visibleNames(), s.visible) << s.leaf;
        EXPECT_EQ(d.currentGroupItem(), group(s.current)) << s.leaf;
    }
}

TEST_F(PageArrangementTest, ChoosingATabShowsItsPageAlone)
{
    CLundraxDlg& d = loaded(kPhases);
    // Tab 0 is current after the build, so it comes last, where choosing it is a real change.
    for (int tab : {3, 1, 4, 0}) {
        d.userSelectedTab(tab);
        EXPECT_EQ(d.tabs().current(), tab);
        EXPECT_EQ(visibleNames(), Names{d.tabs().texts()[static_cast<std::size_t>(tab)]});
    }
}

TEST_F(PageArrangementTest, AllModeShowsTheFirstPageAloneWithoutTabsOrTree)
{
    CLundraxDlg& d = loaded(kPhases);
    // The dialog's load command did not run here, so the test enables the button itself. The
    // favourites button gets only its check mark, without a click, to see that All mode removes
    // it.
    d.controls().enable(kAllMode, true);
    d.controls().setChecked(kMyFavorites, true);
    d.userClicked(kAllMode);
    EXPECT_TRUE(d.allMode());
    EXPECT_TRUE(d.controls().isChecked(kAllMode));
    EXPECT_FALSE(d.controls().isChecked(kMyFavorites));
    EXPECT_FALSE(d.favoritesView());
    EXPECT_TRUE(d.tree().items().empty());
    EXPECT_TRUE(d.tabs().texts().empty());
    EXPECT_EQ(shownNames(), Names{"All"});
    EXPECT_EQ(visibleNames(), Names{"All"});
    // The same rectangle as for a group without pages: there is no tab row to make room for.
    EXPECT_EQ(d.pageArea().rect, (Rect{10, 20, 985, 494}));

    // A second click leaves All mode and builds the tabs and the tree again from the same pages.
    d.userClicked(kAllMode);
    EXPECT_FALSE(d.allMode());
    EXPECT_EQ(d.tabs().texts(), (Names{"All", "Touch", "Order", "DefineTable", "Hover"}));
    EXPECT_EQ(treeLines(d.tree()).size(), 10u);
}

TEST_F(PageArrangementTest, TheAddressColumnShowsForTablesFromCsvFilesOnly)
{
    for (const char* table : {"offline_pins.csv", "offline_pins.tbl"}) {
        CLundraxDlg& d = loaded(kPhases, table);
        // Width 0 hides the column.
        const int width = std::string(table).ends_with(".csv") ? 100 : 0;
        for (const auto& page : d.controller.pages) {
            RegisterShowPage* p = RegisterShowPageFactory::pageOf(page.get());
            EXPECT_EQ(p->grid().column(kColOfflineAddress).width, width) << table << " " << p->getName();
        }
    }
}

TEST_F(PageArrangementTest, ClearingEmptiesTheTabsAndHidesThePages)
{
    CLundraxDlg& d = loaded(kPhases);
    // The argument tells whether the tree goes too. The call with false comes first, since after
    // the other there would be no tree left to find unchanged.
    d.clearTabsAndTree(false);
    EXPECT_TRUE(d.tabs().texts().empty());
    EXPECT_TRUE(shownNames().empty());
    EXPECT_EQ(treeLines(d.tree()).size(), 10u);
    d.clearTabsAndTree(true);
    EXPECT_TRUE(d.tree().items().empty());
}

TEST_F(PageArrangementTest, VerticalTabsPutThePagesBesideTheTabColumn)
{
    // The helpers are not used, because the rectangle is also checked between sizing the window
    // and building the tabs.
    writeFile("offlinetool.ini", "[DisplayMode]\nDirection=1\n");
    started();
    ASSERT_TRUE(dlg->controller.loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    dlg->onSize(1200, 800);
    EXPECT_EQ(dlg->pageArea().rect, (Rect{10, 20, 985, 494}));
    dlg->buildTabsAndTree();
    // The tab column moves the left edge from 10 to 25 and the top stays at 20; a horizontal tab
    // row moves the top from 20 to 25 instead.
    EXPECT_EQ(dlg->pageArea().rect, (Rect{25, 20, 985, 494}));
}

TEST_F(PageArrangementTest, TheExampleSettingsGiveTheirFavouritesAndPhases)
{
    for (const char* ini : {"offlinetool.ini", "onlinetool.ini"})
        copyExample(ini);
    // Read before a dialog starts, so that it holds the file exactly as copied.
    const std::string original = readFile("offlinetool.ini");
    struct Case {
        std::string table;
        Lines tree;
    };
    // The phases come from the copied settings here, so DefineTable is in Phase 3 and not under
    // "Unknown" as with kPhases.
    const std::vector<Case> cases = {
        {"offline_bits.csv",
         {"All", "  Phase 1", "    1 General", "  Phase 2", "    2 Palm", "  Phase 3", "    3 DefineTable", "  Unknown",
          "    0 All"}},
        {"offline_pins.csv",
         {"All", "  Phase 1", "    1 Touch", "  Phase 2", "    2 Order", "  Phase 3", "    3 DefineTable", "    4 Hover",
          "  Unknown", "    0 All"}},
    };
    // Both cases use the same settings file: the second dialog starts from what the first wrote
    // when it closed.
    for (const Case& c : cases) {
        CLundraxDlg& d = started();
        EXPECT_EQ(d.controller.favoriteNames, (Names{"ScanRate", "PalmThreshold"}));
        EXPECT_FALSE(d.tabs().vertical());
        EXPECT_FALSE(d.controls().isChecked(kAutoBackUp));
        EXPECT_FALSE(d.controls().isChecked(kMtu));
        EXPECT_EQ(d.queryRecal(), "False");
        ASSERT_TRUE(d.controller.loadOfflineTable(copyExample(c.table).c_str()));
        d.buildTabsAndTree();
        EXPECT_EQ(treeLines(d.tree()), c.tree) << c.table;
        // Every page had its phase already: closing writes the same file back.
        d.onClose();
        EXPECT_EQ(readFile("offlinetool.ini"), original) << c.table;
    }
}
