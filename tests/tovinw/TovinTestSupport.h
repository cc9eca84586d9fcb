#pragma once
// Temporary folders, a sink that records what the commands report, and the
// English texts for the checker's tests.

#include "tests/support/TempFolder.h"
#include "tovinw/ImageCommands.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovintest {

using testsupport::TempFolder;

// Creates the file and the folders on its way.
void WriteFile(const std::filesystem::path& path, std::string_view contents);
std::string ReadFile(const std::filesystem::path& path);

// Every call as one line: "clear", "out: <line>", "box: <text>",
// "ask: <question>", "enable: 0" or "enable: 1"; scanned paths separately.
class CRecordingSink : public IImageCommandSink {
public:
    void ClearOutput() override { events.push_back("clear"); }
    void AppendOutput(const std::string& line) override { events.push_back("out: " + line); }
    void ShowMessage(const std::string& text) override { events.push_back("box: " + text); }
    bool AskYesNo(const std::string& question) override {
        events.push_back("ask: " + question);
        return answer;
    }
    void EnableControls(bool enable) override {
        events.push_back(enable ? "enable: 1" : "enable: 0");
    }
    void ShowScanProgress(const std::string& path, int type) override {
        scanned.push_back(std::to_string(type) + " " + path);
    }

    std::vector<std::string> events;
    std::vector<std::string> scanned;
    bool answer = false;
};

// Sets LC_ALL for the life of the object, so that the texts do not depend on
// the locale of the machine running the tests.
class CLocale {
public:
    explicit CLocale(const char* value);
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;
    ~CLocale();

private:
    bool m_bHadValue;
    std::string m_strOld;
};

} // namespace tovintest
