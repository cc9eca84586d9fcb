/*
 * Writes and reads whole files byte for byte, and replaces LC_ALL in the environment until a
 * CLocale object goes away.
 */
#include "TovinTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovintest {

void WriteFile(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    contents << file.rdbuf();
    return contents.str();
}

CLocale::CLocale(const char* value) {
    const char* old = std::getenv("LC_ALL");
    // Kept apart from the text, so an unset variable is unset again, not left empty.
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
