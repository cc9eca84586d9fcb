// Arbitrary bytes as the patcher's own executable. The start-up check must
// end in plain mode, in self-extracting mode with an offset inside the file,
// or with one of its two damage messages; never anything else.

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/SelfExtract.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / "fuzz_self_extract.bin").string();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const SelfExtractInfo info = DetectSelfExtracting(path);
    if (info.nDamageMessage != 0 && info.nDamageMessage != IDS_BROKEN_SFX &&
        info.nDamageMessage != IDS_SFX_TOO_SHORT)
        std::abort();
    if (info.nDamageMessage != 0 && info.nSfxOffset != 0)
        std::abort();
    if (info.nSfxOffset >= size && info.nSfxOffset != 0)
        std::abort();
    if (info.targetFolder && info.nSfxOffset == 0)
        std::abort();
    return 0;
}
