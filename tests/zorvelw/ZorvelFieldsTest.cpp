/*
 * Checks the rules that tie a diff's file extension and registry lookup to whether it is
 * self-extracting. The extension rule is tested alone through a table, then as part of
 * ApplyMakeSfx on hand-set fields, and last through switches that are parsed and merged over fixed
 * presets. A change to the extension rule therefore shows up in all three groups. Each test builds
 * its own fields, so their order does not matter.
 */
#include "zorvelw/ZorvelFields.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(FixDiffExtensionTest, GivesTheExtensionOfTheKindOfDiff) {
    struct Case {
        std::string path;
        bool makeSfx;
        std::string expected;
    };
    // One trailing .exe or .zv, in either case, is swapped for the wanted extension; any other
    // ending is kept and added to. So "a.exe.exe" loses only its last part and gives "a.exe.zv",
    // while "a.exec" becomes "a.exec.exe".
    const Case cases[] = {
        {"C:\\out\\patch.exe", false, "C:\\out\\patch.zv"},
        {"C:\\out\\patch.zv", true, "C:\\out\\patch.exe"},
        {"/out/patch.exe", true, "/out/patch.exe"},
        {"PATCH.EXE", false, "PATCH.zv"},
        {"patch.Zv", true, "patch.exe"},
        {"data.bin", true, "data.bin.exe"},
        {"a.exe.exe", false, "a.exe.zv"},
        {"a.exec", true, "a.exec.exe"},
        {"a.", true, "a..exe"},
        {"/out.d/patch", false, "/out.d/patch.zv"},
        {"", true, ".exe"},
        {"", false, ".zv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixDiffExtension(c.path, c.makeSfx), c.expected) << c.path << " " << c.makeSfx;
}

TEST(ApplyMakeSfxTest, TurningSfxOffAndOnAgain) {
    CZorvelFields fields;
    fields.m_strDiffFile = "C:\\out\\patch.exe";
    fields.m_strRegistryPath = "HKCU\\Software\\Acme\\Path";
    fields.m_bRegistryLookup = true;

    fields.m_bMakeSfx = false;
    ApplyMakeSfx(fields);
    EXPECT_FALSE(fields.m_bRegistryLookup);
    EXPECT_EQ(fields.m_strDiffFile, "C:\\out\\patch.zv");

    // The same object goes through both calls: the registry path survives the first one, which is
    // why the lookup can come back on here.
    fields.m_bMakeSfx = true;
    ApplyMakeSfx(fields);
    EXPECT_TRUE(fields.m_bRegistryLookup);
    EXPECT_EQ(fields.m_strDiffFile, "C:\\out\\patch.exe");
}

// Without a registry path, Make SFX leaves Registry Lookup as the user set it.
TEST(ApplyMakeSfxTest, SfxWithoutRegistryPathKeepsTheLookupChoice) {
    // m_bMakeSfx is left at its initial value, which has to be true: when it is off, the lookup is
    // cleared and the second round would fail.
    for (bool lookup : {false, true}) {
        CZorvelFields fields;
        fields.m_bRegistryLookup = lookup;
        ApplyMakeSfx(fields);
        EXPECT_EQ(fields.m_bRegistryLookup, lookup);
    }
}

class ApplyCommandLineTest : public testing::Test {
protected:
    static CZorvelFields Presets() {
        CZorvelFields fields;
        fields.m_strOldFolder = "/work/Old";
        fields.m_strNewFolder = "/work/New";
        fields.m_strDiffFile = "/work/default.exe";
        fields.m_nCriticalSize = 32;
        return fields;
    }

    // The arguments are taken by value, so putting the program name in front changes only this
    // copy and tests list just the switches.
    static CZorvelFields Applied(std::vector<std::string> args) {
        args.insert(args.begin(), "ZorvelW");
        CZorvelCommandLine cmdLine;
        cmdLine.Parse(args);
        return ApplyCommandLine(cmdLine, Presets());
    }
};

TEST_F(ApplyCommandLineTest, NoSwitchesKeepThePresets) {
    const CZorvelFields fields = Applied({});
    const CZorvelFields presets = Presets();
    EXPECT_EQ(fields.m_strOldFolder, presets.m_strOldFolder);
    EXPECT_EQ(fields.m_strNewFolder, presets.m_strNewFolder);
    // The preset already ends in .exe, which suits a self-extracting diff, so the path comes back
    // unchanged.
    EXPECT_EQ(fields.m_strDiffFile, presets.m_strDiffFile);
    EXPECT_EQ(fields.m_nCriticalSize, presets.m_nCriticalSize);
    EXPECT_TRUE(fields.m_bMakeSfx);
    EXPECT_FALSE(fields.m_bRegistryLookup);
    EXPECT_EQ(fields.m_strRegistryPath, "");
    EXPECT_EQ(fields.m_strWindowTitle, "");
}

TEST_F(ApplyCommandLineTest, GivenValuesReplaceThePresets) {
    const CZorvelFields fields =
        Applied({"-o", "/v1", "-n", "/v2", "-d", "out/p.bin", "-c", "64", "-t", "Update", "--sfx"});
    EXPECT_EQ(fields.m_strOldFolder, "/v1");
    EXPECT_EQ(fields.m_strNewFolder, "/v2");
    // The extension rule also applies to a path given with -d: .bin is no diff extension, so .exe
    // is added after it.
    EXPECT_EQ(fields.m_strDiffFile, "out/p.bin.exe");
    EXPECT_EQ(fields.m_nCriticalSize, 64);
    EXPECT_EQ(fields.m_strWindowTitle, "Update");
    EXPECT_TRUE(fields.m_bMakeSfx);
}

TEST_F(ApplyCommandLineTest, PlainMakesAZvFile) {
    const CZorvelFields fields = Applied({"--plain"});
    EXPECT_FALSE(fields.m_bMakeSfx);
    EXPECT_EQ(fields.m_strDiffFile, "/work/default.zv");
}

// A registry path turns Registry Lookup on for a self-extracting diff only;
// a plain diff keeps the path in its field but never looks it up.
TEST_F(ApplyCommandLineTest, RegistryPathTurnsLookupOnForSfxOnly) {
    const CZorvelFields sfx = Applied({"-r", "HKCU\\K\\V"});
    EXPECT_TRUE(sfx.m_bRegistryLookup);
    EXPECT_EQ(sfx.m_strRegistryPath, "HKCU\\K\\V");

    const CZorvelFields plain = Applied({"-r", "HKCU\\K\\V", "--plain"});
    EXPECT_FALSE(plain.m_bRegistryLookup);
    EXPECT_EQ(plain.m_strRegistryPath, "HKCU\\K\\V");
}

} // namespace
