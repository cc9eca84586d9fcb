/*
 * Checks how registry export text becomes a tree of keys, and how RegistryKey finds and reads such
 * a store on disk. The first tests pass text straight to ParseExport and search the resulting
 * tree, one root per call. The fixture tests write the same sample to a temporary file and name it
 * in an environment variable, which has to be set before a key is opened. Both halves lean on the
 * sample's order and repeated sections, so a changed line there can alter the results of several
 * tests.
 */
#include "platform/Registry.h"

#include "platform/posix/RegistryFile.h"
#include "tests/common/TestFiles.h"
#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;
using testfiles::TempFolder;

// The last section names the first one again, in other case and with the short root name, so its
// lines must land in the same key: Path becomes "replaced" and Later is appended. The section with
// a minus sign must drop the value line that follows it as well.
const std::string kExport = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                            "\r\n"
                            "; a comment\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Vendor\\App]\r\n"
                            "@=\"C:\\\\Default\"\r\n"
                            "\"Path\"=\"/opt/say \\\"hi\\\"\"\r\n"
                            "\"Count\"=dword:0000002a\r\n"
                            "\"Blob\"=hex:01,02,\\\r\n"
                            "  03,04\r\n"
                            "\"Gone\"=\"x\"\r\n"
                            "\"Gone\"=-\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                            "\"Machine\"=\"m\"\r\n"
                            "\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Vendor\\Second]\r\n"
                            "\"A\"=\"1\"\r\n"
                            "[-HKEY_CURRENT_USER\\Software\\Vendor\\Deleted]\r\n"
                            "\"Lost\"=\"value of a deleted key\"\r\n"
                            "[hkcu\\software\\VENDOR\\app]\r\n"
                            "\"path\"=\"replaced\"\r\n"
                            "\"Later\"=\"added\"\r\n";

std::unique_ptr<platform::regfile::Key> Parse(const std::string& text,
                                              RegistryRoot root = RegistryRoot::currentUser) {
    return platform::regfile::ParseExport(text, root);
}

// Gives a copy of the value, or nothing both when the key is missing and when the key lacks that
// name. A test that must tell the two apart asks FindKey itself.
std::optional<RegistryValue> Value(const platform::regfile::Key& root, const std::string& key,
                                   const std::string& name) {
    const auto* found = platform::regfile::FindKey(root, key);
    const RegistryValue* value = found != nullptr ? found->FindValue(name) : nullptr;
    return value != nullptr ? std::optional(*value) : std::nullopt;
}

TEST(RegistryStoreTest, ReadsAnExportOfOneRoot) {
    const auto root = Parse(kExport);
    const std::string app = "Software\\Vendor\\App";
    EXPECT_EQ(Value(*root, app, "")->data, "C:\\Default");
    const auto path = Value(*root, app, "PATH"); // names ignore case, later lines win
    ASSERT_TRUE(path);
    EXPECT_EQ(path->type, RegistryType::string);
    EXPECT_EQ(path->data, "replaced");
    EXPECT_EQ(Value(*root, app, "Count")->type, RegistryType::dword);
    // The number is kept as four bytes, lowest first: 0x2a gives 2a 00 00 00. The length is passed
    // because a string made from the literal alone would end at its first zero byte.
    EXPECT_EQ(Value(*root, app, "Count")->data, std::string("\x2a\0\0\0", 4));
    EXPECT_EQ(Value(*root, app, "Blob")->type, RegistryType::other);
    // The line with the bare minus sign takes away the value that the line before it set.
    EXPECT_FALSE(Value(*root, app, "Gone"));
    EXPECT_FALSE(Value(*root, "Software\\Other", "Machine")); // another root's section
    EXPECT_FALSE(platform::regfile::FindKey(*root, "Software\\Vendor\\Deleted"));
    EXPECT_NE(platform::regfile::FindKey(*root, "Software"), nullptr); // parents exist
    // An empty path names the root itself, so the very same object is expected, not an equal one.
    EXPECT_EQ(platform::regfile::FindKey(*root, ""), root.get());

    // The same text read for the other root keeps just the section that was skipped above, and the
    // current user's sections leave no keys behind.
    const auto machine = Parse(kExport, RegistryRoot::localMachine);
    EXPECT_EQ(Value(*machine, "software\\other", "machine")->data, "m");
    EXPECT_FALSE(platform::regfile::FindKey(*machine, "Software\\Vendor"));
}

// In the text the name reads a\\b \"q\" and the data x\\y; each backslash pair becomes one
// backslash and each escaped quote a plain one. The text also has bare line feeds and no byte
// order mark, which must be accepted too.
TEST(RegistryStoreTest, EscapesAreUndone) {
    const auto root = Parse("Windows Registry Editor Version 5.00\n[HKCU\\K]\n"
                            "\"a\\\\b \\\"q\\\"\"=\"x\\\\y\"\n");
    EXPECT_EQ(Value(*root, "K", "a\\b \"q\"")->data, "x\\y");
}

TEST(RegistryStoreTest, ReadsTheEditorsUtf16Form) {
    const std::string text = "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Ключ]\r\n"
                             "\"Имя\"=\"Значение \xF0\x9F\x98\x80\"\r\n";
    // Convert the UTF-8 text above to UTF-16LE with its mark.
    std::u32string wide;
    // The lead byte gives the length and the top bits, and each further byte adds six bits. For D0
    // 9A the length is 2 and the mask 0x1F, so 0x10 is shifted to 0x400 and joined with 0x1A,
    // giving 0x41A.
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = c << 6 | (static_cast<uint8_t>(text[i + static_cast<size_t>(k)]) & 0x3F);
        wide += c;
        i += static_cast<size_t>(length);
    }
    std::string utf16 = "\xFF\xFE";
    // Appends one 16-bit unit, low byte first to match the mark FF FE. The unit must be below
    // 0x10000, since higher bits would be lost in the second cast.
    const auto unit = [&](uint32_t u) {
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    };
    for (const char32_t c : wide) {
        if (c >= 0x10000) {
            // Characters from 0x10000 up need two units. For 0x1F600 the rest is 0xF600: its upper
            // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    const auto root = Parse(utf16);
    EXPECT_EQ(Value(*root, "Ключ", "Имя")->data, "Значение \xF0\x9F\x98\x80");
}

// Odd stores: each gives a root that can be asked without harm, with the
// sound lines of it kept.
TEST(RegistryStoreTest, OddContentIsSkipped) {
    const std::string header = "Windows Registry Editor Version 5.00\n";
    const std::string deep = "[HKCU" + [] {
        std::string path;
        // Builds a path with one component more than kMaxKeyDepth, the shortest one that is too
        // deep.
        for (size_t i = 0; i < platform::regfile::kMaxKeyDepth + 1; ++i)
            path += "\\k";
        return path;
    }() + "]\n\"v\"=\"deep\"\n";
    // Each text is paired with the number of values expected in key K. Where a text holds zero
    // bytes its length is given, as 11 for the quoted name and data, because the literal would
    // otherwise be cut at the first zero.
    const std::pair<std::string, size_t> cases[] = {
        {"", 0},
        {"no header\n[HKCU\\K]\n\"ok\"=\"1\"\n", 0},
        {header + "\"orphan\"=\"no key\"\n", 0},
        {header + "[HKCU\\K\n\"v\"=\"unclosed section\"\n", 0},
        {header + "[HKCU\\K\\\\Empty]\n\"v\"=\"empty key name\"\n", 0},
        {header + "[HKCU\\K\\" + std::string(300, 'n') + "]\n\"v\"=\"long name\"\n", 0},
        {header + deep, 0},
        {header + "[HKCU\\K]\n\"unterminated=\"x\n\"v\"=\"unterminated\n\"w\"=dword:123456789\n"
                  "\"x\"=dword:zz\n\"y\" \"no equals\"\n\"z\"=\"trailing\" junk\n@\n=\n\"",
         0},
        {header + "[HKCU\\K]\n\"v\"=hex:01,\\", 1},
        {header + "[HKCU\\K]\n" + std::string("\"a\0b\"=\"c\0d\"", 11), 1},
        {std::string("\xFF\xFE\x00\xD8", 4), 0},
    };
    for (const auto& [text, values] : cases) {
        const auto root = Parse(text);
        ASSERT_NE(root, nullptr);
        const auto* key = platform::regfile::FindKey(*root, "K");
        // A missing key and a key without values both count as 0, so a case does not say whether
        // its section was created.
        EXPECT_EQ(key == nullptr ? 0u : key->values.size(), values) << text;
        // Lines without a valid section above them must not end up in the root.
        EXPECT_TRUE(root->values.empty());
    }
}

// Members are built in the order they are declared: the folder, the path inside it, then the
// variables that hold the path. They go in reverse, so the environment is restored before the
// folder is destroyed.
class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override { testfiles::WriteWholeFile(store, {kExport.begin(), kExport.end()}); }

    TempFolder temp;
    std::string store = temp / "hkcu.reg";
    kelpawtest::ScopedEnvironment user{"ZORVEL_REGISTRY_HKCU", store};
    // Names a file that is never written, which makes the machine root empty whatever the computer
    // running the test has.
    kelpawtest::ScopedEnvironment machine{"ZORVEL_REGISTRY_HKLM", temp / "missing.reg"};
};

TEST_F(RegistryKeyTest, OpensKeysAndListsThemInTheStoresOrder) {
    RegistryKey key;
    ASSERT_TRUE(key.Open(RegistryRoot::currentUser, "Software\\Vendor"));
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"App", "Second"}));
    ASSERT_TRUE(key.Open(RegistryRoot::currentUser, "Software\\Vendor\\App"));
    // Path keeps its first place and spelling although a later section replaced its data, Gone has
    // left no gap, and the default value is listed under an empty name.
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"", "Path", "Count", "Blob", "Later"}));
    RegistryValue value;
    ASSERT_TRUE(key.QueryValue("Later", value));
    EXPECT_EQ(value.data, "added");
    EXPECT_FALSE(key.QueryValue("Nothing", value));
}

TEST_F(RegistryKeyTest, MissingKeysAndStoresOpenNothing) {
    RegistryKey key;
    EXPECT_FALSE(key.Open(RegistryRoot::currentUser, "Software\\Nobody"));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_TRUE(key.SubKeyNames().empty());
    // A store file that does not exist acts as a root without content: the root opens, while a key
    // below it does not.
    EXPECT_TRUE(key.Open(RegistryRoot::localMachine, "")); // an empty root
    EXPECT_TRUE(key.ValueNames().empty());
    EXPECT_FALSE(key.Open(RegistryRoot::localMachine, "Software"));
}

TEST_F(RegistryKeyTest, TheUserStoreIsFoundInTheConfigurationFolder) {
    // An empty value must count as no override. It hides the fixture's setting for this test only,
    // as the destructor puts the store's path back.
    const kelpawtest::ScopedEnvironment noOverride("ZORVEL_REGISTRY_HKCU", "");
    std::filesystem::create_directories(temp.Path() / "config" / "zorvel");
    std::filesystem::copy_file(store, temp.Path() / "config" / "zorvel" / "hkcu.reg");
    const kelpawtest::ScopedEnvironment config("XDG_CONFIG_HOME", temp / "config");
    RegistryKey key;
    EXPECT_TRUE(key.Open(RegistryRoot::currentUser, "Software\\Vendor\\App"));
}

} // namespace
