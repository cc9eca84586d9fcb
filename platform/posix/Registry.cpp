/*
 * Serves registry keys and values from a text export on disk, one store per root. Open finds the
 * store's path, reads and parses the whole file and looks up the key; the queries then work on
 * that parsed tree and do not see later changes to the file. A missing or unreadable store is
 * parsed as empty text instead of being reported as an error.
 */
#include "platform/Registry.h"

#include "platform/posix/Descriptor.h"
#include "platform/posix/RegistryFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// A store larger than this is not a registry export; it is read as empty.
constexpr off_t kMaxStoreSize = 64 << 20;

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The override variable of a root wins. For the user's store XDG_CONFIG_HOME comes next, then
// HOME: with HOME=/home/u the path is /home/u/.config/zorvel/hkcu.reg. With none of them set the
// path is empty, and ReadStore fails to open it.
std::string StorePath(RegistryRoot root) {
    if (root == RegistryRoot::localMachine) {
        const std::string path = EnvironmentValue("ZORVEL_REGISTRY_HKLM");
        return path.empty() ? "/etc/zorvel/hklm.reg" : path;
    }
    if (std::string path = EnvironmentValue("ZORVEL_REGISTRY_HKCU"); !path.empty())
        return path;
    if (std::string config = EnvironmentValue("XDG_CONFIG_HOME"); !config.empty())
        return config + "/zorvel/hkcu.reg";
    const std::string home = EnvironmentValue("HOME");
    return home.empty() ? "" : home + "/.config/zorvel/hkcu.reg";
}

std::string ReadStore(const std::string& path) {
    const posix::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= 0 || status.st_size > kMaxStoreSize)
        return {};
    std::string text(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(file.Get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {}; // an error, or a file cut short while it was read
        done += static_cast<size_t>(got);
    }
    return text;
}

} // namespace

class RegistryKey::Impl {
public:
    // Keeps the parsed tree alive, since key points into it.
    std::shared_ptr<const regfile::Key> store;
    const regfile::Key* key = nullptr;
};

RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::Open(RegistryRoot root, const std::string& path) {
    auto impl = std::make_unique<Impl>();
    impl->store = regfile::ParseExport(ReadStore(StorePath(root)), root);
    impl->key = regfile::FindKey(*impl->store, path);
    // A failed lookup also drops the key that was open before, so IsOpen tells about the latest
    // call.
    m_impl = impl->key != nullptr ? std::move(impl) : nullptr;
    return IsOpen();
}

bool RegistryKey::IsOpen() const {
    return m_impl != nullptr;
}

// A closed key and a missing name both give false and leave value untouched.
bool RegistryKey::QueryValue(const std::string& name, RegistryValue& value) const {
    const RegistryValue* found = IsOpen() ? m_impl->key->FindValue(name) : nullptr;
    if (found == nullptr)
        return false;
    value = *found;
    return true;
}

// A closed key gives an empty list, the same as one without subkeys.
std::vector<std::string> RegistryKey::SubKeyNames() const {
    std::vector<std::string> names;
    if (IsOpen())
        for (const auto& subKey : m_impl->key->subKeys)
            names.push_back(subKey->name);
    return names;
}

std::vector<std::string> RegistryKey::ValueNames() const {
    std::vector<std::string> names;
    if (IsOpen())
        for (const auto& entry : m_impl->key->values)
            names.push_back(entry.first);
    return names;
}

} // namespace platform
