// Arbitrary bytes as a registry export. The store must parse them into a
// tree of bounded depth whose every key can be found again by its path.

#include "platform/posix/RegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void CheckKey(const platform::regfile::Key& root, const platform::regfile::Key& key,
              const std::string& path, size_t depth) {
    if (depth > platform::regfile::kMaxKeyDepth)
        std::abort();
    if (platform::regfile::FindKey(root, path) != &key)
        std::abort();
    for (const auto& [name, value] : key.values)
        if (key.FindValue(name) == nullptr)
            std::abort();
    for (const auto& subKey : key.subKeys)
        CheckKey(root, *subKey, path.empty() ? subKey->name : path + "\\" + subKey->name,
                 depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto root :
         {platform::RegistryRoot::currentUser, platform::RegistryRoot::localMachine}) {
        const auto tree = platform::regfile::ParseExport(text, root);
        CheckKey(*tree, *tree, "", 0);
        platform::regfile::FindKey(*tree, text.substr(0, 64));
    }
    return 0;
}
