/*
 * Drives the registry browser without a window, against the store that RegistryFixture puts in
 * force. The parameterised cases open a tree at a start path, select the item found and compare
 * its value, the resulting path and whether OK is possible; the single tests cover listing,
 * expanding, collapsing and changing the root. The fixture has to be built before the browser
 * opens a tree, because it decides which files the store is read from.
 */
#include "zorvelw/RegistryBrowser.h"

#include "tests/zorvelw/RegistryFixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

std::vector<std::string> Texts(const RegistryItem& item) {
    std::vector<std::string> texts;
    for (const auto& child : item.children)
        texts.push_back(child->text);
    return texts;
}

// Gives the first direct child with this text, or null. The tree keeps ownership, so the pointer
// is good until the children are rebuilt.
RegistryItem* Child(RegistryItem& item, const std::string& text) {
    for (const auto& child : item.children)
        if (child->text == text)
            return child.get();
    return nullptr;
}

struct OpeningCase {
    const char* name;
    const char* startPath;
    int root;
    const char* selected; // null: nothing selected
    const char* value;
    const char* path; // the path OK gives; empty: OK disabled
};

// GoogleTest finds this through argument lookup and prints a failing case by its name instead of
// the struct's raw bytes.
void PrintTo(const OpeningCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistryOpeningTest : public ::testing::TestWithParam<OpeningCase> {
protected:
    RegistryFixture m_store;
};

TEST_P(RegistryOpeningTest, OpensAtTheStartPath) {
    const OpeningCase& c = GetParam();
    CRegistryBrowser browser(c.startPath);
    const RegistryItem* start = browser.OpenAtStartPath();
    EXPECT_EQ(browser.RootIndex(), c.root);
    // A start path without a recognised prefix selects nothing and leaves root 0, so there is no
    // item to compare further.
    if (c.selected == nullptr) {
        EXPECT_EQ(start, nullptr);
        return;
    }
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text, c.selected);
    browser.Select(start);
    EXPECT_EQ(browser.Value(), c.value);
    EXPECT_EQ(browser.Path(), c.path);
    // An empty expected path means a refused selection, as for KeyWithoutDefault, whose key has no
    // default value to give.
    EXPECT_EQ(browser.CanAccept(), *c.path != '\0');
}

// ValueBelowTheRoot yields two separators in a row because the root's own key path between them is
// empty. A missing part ends the search at the deepest key found: Gone stops at App, Nobody at
// Software.
INSTANTIATE_TEST_SUITE_P(
    StartPaths, RegistryOpeningTest,
    ::testing::Values(
        OpeningCase{"StringValue", "HKLM\\Software\\Vendor\\App\\InstallDir", 1, "InstallDir",
                    "/opt/app", "HKLM\\Software\\Vendor\\App\\InstallDir"},
        OpeningCase{"KeyNamesIgnoreCase", "HKLM\\software\\VENDOR\\app\\installdir", 1,
                    "InstallDir", "/opt/app", "HKLM\\Software\\Vendor\\App\\InstallDir"},
        OpeningCase{"DefaultValue", "HKLM\\Software\\Vendor\\App\\", 1, "App", "/opt/app-default",
                    "HKLM\\Software\\Vendor\\App\\"},
        OpeningCase{"KeyWithoutDefault", "HKLM\\Software\\Vendor\\NoDefault\\", 1, "NoDefault", "",
                    ""},
        OpeningCase{"ValueBelowTheRoot", "HKLM\\AtRoot", 1, "AtRoot", "/srv", "HKLM\\\\AtRoot"},
        OpeningCase{"MissingValueStopsAtItsKey", "HKLM\\Software\\Vendor\\App\\Gone", 1, "App",
                    "/opt/app-default", "HKLM\\Software\\Vendor\\App\\"},
        OpeningCase{"MissingKeyStopsAtItsParent", "HKLM\\Software\\Nobody\\X", 1, "Software", "",
                    ""},
        OpeningCase{"CurrentUser", "HKCU\\Software\\Mine\\Dir", 0, "Dir", "/home/me",
                    "HKCU\\Software\\Mine\\Dir"},
        OpeningCase{"LowerCasePrefix", "hklm\\Software", 0, nullptr, "", ""},
        OpeningCase{"NoSeparator", "HKLM", 0, nullptr, "", ""},
        OpeningCase{"LongerPrefix", "HKLMX\\Software", 0, nullptr, "", ""}));

TEST(RegistryBrowserTest, ListsKeysBeforeStringValuesAndHidesTheRest) {
    RegistryFixture store;
    CRegistryBrowser browser("HKLM\\Software\\Vendor\\App\\");
    RegistryItem* app = browser.OpenAtStartPath();
    ASSERT_NE(app, nullptr);
    // The default value, an empty text and a number are not shown.
    EXPECT_EQ(Texts(*app), (std::vector<std::string>{"Plugins", "InstallDir"}));
    EXPECT_EQ(RegistryItem::Data(Child(*app, "InstallDir")->nData), RegistryItem::stringValue);
    EXPECT_EQ(CRegistryBrowser::KeyPath(*Child(*app, "Plugins")), "Software\\Vendor\\App\\Plugins");
}

TEST(RegistryBrowserTest, AnEmptyKeyLosesItsExpandButton) {
    RegistryFixture store;
    CRegistryBrowser browser("HKLM\\Software\\Vendor\\App\\");
    RegistryItem* plugins = Child(*browser.OpenAtStartPath(), "Plugins");
    ASSERT_NE(plugins, nullptr);
    // A key that has not been expanded holds one dummy child, which gives it an expand button
    // before its content is read.
    EXPECT_EQ(Texts(*plugins), (std::vector<std::string>{"0"})); // the placeholder
    browser.Expand(*plugins);
    EXPECT_TRUE(plugins->children.empty());
    EXPECT_EQ(plugins->nData, RegistryItem::emptyKey);
}

TEST(RegistryBrowserTest, ExpandingAgainAfterCollapsingReadsTheStoreAfresh) {
    RegistryFixture store;
    CRegistryBrowser browser("HKLM\\Software\\Vendor\\NoDefault\\");
    RegistryItem* key = browser.OpenAtStartPath();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Texts(*key), (std::vector<std::string>{"Other"}));
    // The rewritten file has a second section for the same key, so the key ends up with the values
    // of both: Other, then New.
    store.WriteMachine("[HKEY_LOCAL_MACHINE\\Software\\Vendor\\NoDefault]\r\n\"New\"=\"y\"\r\n");
    browser.Collapse(*key);
    // Collapsing drops the children read earlier and puts the placeholder back, which makes the
    // next Expand read the store again.
    EXPECT_EQ(Texts(*key), (std::vector<std::string>{"0"}));
    browser.Expand(*key);
    EXPECT_EQ(Texts(*key), (std::vector<std::string>{"Other", "New"}));
}

TEST(RegistryBrowserTest, AnotherRootClearsTheSelection) {
    RegistryFixture store;
    CRegistryBrowser browser("HKLM\\Software\\Vendor\\App\\InstallDir");
    browser.Select(browser.OpenAtStartPath());
    ASSERT_TRUE(browser.CanAccept());
    // Root 0 is the current user. The selected item belonged to the machine's tree, so the
    // selection must not survive the switch.
    browser.ResetTree(0);
    EXPECT_FALSE(browser.CanAccept());
    EXPECT_EQ(browser.Value(), "");
    EXPECT_EQ(browser.Root().text, "HKEY_CURRENT_USER");
    EXPECT_EQ(Texts(browser.Root()), (std::vector<std::string>{"Software"}));
}

} // namespace
