#pragma once
// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(std::string_view relative) const { return (m_path / relative).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
