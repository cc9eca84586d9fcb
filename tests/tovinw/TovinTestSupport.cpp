#include "TovinTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace tovintest {

CTempFolder::CTempFolder() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
        m_path = base / ("tovinw-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(m_path));
}

CTempFolder::~CTempFolder() {
    std::error_code ignored;
    // Read-only folders that a test made must become writable to go.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

CLocale::CLocale(const char* value) {
    const char* old = std::getenv("LC_ALL");
    m_bHadValue = old != nullptr;
    m_strOld = old != nullptr ? old : "";
    setenv("LC_ALL", value, 1);
}

CLocale::~CLocale() {
    if (m_bHadValue)
        setenv("LC_ALL", m_strOld.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace tovintest
