/*
 * Checks how a path such as HKCU\Key\Value is resolved to a folder through registry export files.
 * The fixture writes one store for the user and one for the machine and points an environment
 * variable at each, so the lookup never depends on the real home folder. The tests then compare
 * the result with the expected folder, or with no value where the caller should keep its default.
 */
#include "kelpaw/RegistryFolder.h"

#include "tests/common/TestFiles.h"
#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

using testfiles::TempFolder;

class RegistryFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Backslashes are escaped twice, once for C++ and once for the export format. The eight in
        // "Slashes" become four in the file and two in the value, which therefore reads
        // /home/u/app\\/ and tests the removal of mixed trailing separators.
        Write("hkcu.reg", "Windows Registry Editor Version 5.00\n"
                          "[HKEY_CURRENT_USER\\Software\\Vendor\\App]\n"
                          "\"Dir\"=\"/home/u/app\"\n"
                          "\"Slashes\"=\"/home/u/app\\\\\\\\/\"\n"
                          "\"Backslash\"=\"\\\\\"\n"
                          "\"Root\"=\"/\"\n"
                          "\"Empty\"=\"\"\n"
                          "\"Number\"=dword:00000001\n"
                          "\"Nul\"=hex(2):00\n"
                          "[HKEY_CURRENT_USER]\n"
                          "\"AtRoot\"=\"/at/root\"\n");
        Write("hklm.reg", "Windows Registry Editor Version 5.00\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\App]\n"
                          "@=\"/machine/default\"\n"
                          "\"Dir\"=\"/machine/app\"\n");
    }

    void Write(const std::string& name, const std::string& text) {
        testfiles::WriteWholeFile(temp.Path() / name, {text.begin(), text.end()});
    }

    // Must stay first: the two variables below take their paths from it, and being destroyed in
    // reverse order they are restored before the folder goes.
    TempFolder temp;
    kelpawtest::ScopedEnvironment user{"ZORVEL_REGISTRY_HKCU", temp / "hkcu.reg"};
    kelpawtest::ScopedEnvironment machine{"ZORVEL_REGISTRY_HKLM", temp / "hklm.reg"};
};

TEST_F(RegistryFolderTest, FollowsThePathToItsValue) {
    // The part after the last backslash names the value and the rest names the key, so a path
    // ending in a backslash asks for the key's default value. Case is ignored, but the root must
    // be a short name: HKEY_CURRENT_USER finds nothing.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"HKCU\\Software\\Vendor\\App\\Dir", "/home/u/app"},
        {"hkcu\\software\\vendor\\app\\dir", "/home/u/app"},
        {"HKLM\\Software\\Vendor\\App\\Dir", "/machine/app"},
        {"HKCR\\Software\\Vendor\\App\\Dir", "/machine/app"}, // any other root is the machine's
        {"HKLM\\Software\\Vendor\\App\\", "/machine/default"},
        {"HKCU\\AtRoot", "/at/root"},
        {"HKCU\\\\AtRoot", "/at/root"},
        {"HKCU\\Software\\Vendor\\App\\Slashes", "/home/u/app"},
        {"HKCU\\Software\\Vendor\\App\\Root", "/"},
        // A value that names no folder at all leaves the default.
        {"HKCU\\Software\\Vendor\\App\\Backslash", std::nullopt},
        {"HKCU\\Software\\Vendor\\App\\Empty", std::nullopt},
        {"HKCU\\Software\\Vendor\\App\\Number", std::nullopt},
        {"HKCU\\Software\\Vendor\\App\\Nul", std::nullopt},
        {"HKCU\\Software\\Vendor\\App\\Missing", std::nullopt},
        {"HKCU\\Software\\Nobody\\Dir", std::nullopt},
        {"HKCU\\Software\\Vendor\\App\\", std::nullopt}, // no default value
        {"HKEY_CURRENT_USER\\Software\\Vendor\\App\\Dir", std::nullopt},
        {"HKC\\Software\\Vendor\\App\\Dir", std::nullopt},
        {"HKCU", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(LookupRegistryFolder(path), folder) << path;
}

TEST_F(RegistryFolderTest, AStoreThatIsNotAnExportFindsNothing) {
    std::string garbage = "?\xFF garbage [HKEY_CURRENT_USER\\K]\n\"v\"=\"x\"";
    // The zero byte is put in afterwards because inside the literal it would end the string at
    // once. The key and value behind it look valid, so they must be ignored because the file does
    // not start as an export.
    garbage[0] = '\0';
    Write("hkcu.reg", garbage);
    EXPECT_EQ(LookupRegistryFolder("HKCU\\K\\v"), std::nullopt);
    // Overrides the fixture's variable until the end of this test, so that the store's path now
    // names a folder, which cannot be read as a file.
    const kelpawtest::ScopedEnvironment folderAsStore("ZORVEL_REGISTRY_HKCU", temp.Path().string());
    EXPECT_EQ(LookupRegistryFolder("HKCU\\K\\v"), std::nullopt);
}

} // namespace
