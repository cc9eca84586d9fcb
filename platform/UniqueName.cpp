#include "platform/UniqueName.h"

#include "platform/Process.h"

#include <cstdint>
#include <random>

namespace platform {

namespace {

// With sixteen digits a folder would need billions of temporary files before
// two tries in a row met taken names.
constexpr int kNameDigits = 16;
constexpr int kAttempts = 1000;

std::string RandomHexDigits(int count) {
    thread_local std::mt19937_64 generator{platform::RandomSeed()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    uint64_t bits = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0)
            bits = generator();
        text += kDigits[bits & 0xF];
        bits >>= 4;
    }
    return text;
}

} // namespace

OsError CreateUniquelyNamed(const std::string& prefix,
                            const std::function<OsError(const std::string&)>& create,
                            std::string& name) {
    OsError error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = prefix + RandomHexDigits(kNameDigits) + ".tmp";
        error = create(candidate);
        if (error == 0)
            name = candidate;
        if (ClassifyError(error) != ErrorKind::alreadyExists)
            break;
    }
    return error;
}

} // namespace platform
