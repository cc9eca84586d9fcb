#include "tests/support/TempFolder.h"

#include <atomic>
#include <random>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
    // The counter keeps names apart within a process, the random part
    // between test programs running at the same time.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    do {
        m_path = fs::temp_directory_path() /
                 ("zv-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    } while (!fs::create_directory(m_path));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Give back the permissions a test took away, or the removal fails.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
}

} // namespace testsupport
