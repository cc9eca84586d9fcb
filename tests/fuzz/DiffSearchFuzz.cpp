// The in-memory block search against the plain search over every sampled
// offset. The first two bytes of the input say where the old version ends;
// the rest is the old version followed by the new one (an old version under
// 6 bytes is none, as the diff engine has it).

#include "../diff/PlainBlockSearch.h"
#include "common/BlockMemFile.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    const size_t split = std::min<size_t>((size_t{data[0]} << 8 | data[1]), size - 2);
    PlainBytes oldData(data + 2, data + 2 + split);
    const PlainBytes newData(data + 2 + split, data + size);
    if (oldData.size() < 6)
        oldData.clear();
    if (newData.size() < 6)
        return 0;
    const auto want = PlainBlocks(oldData, newData);
    const auto got = IndexedBlocks(oldData, newData);
    if (got.size() != want.size())
        std::abort();
    for (size_t k = 0; k < got.size(); ++k)
        if (got[k].nNewOffset != want[k].nNewOffset ||
            got[k].nSourceOffset != want[k].nSourceOffset || got[k].nLength != want[k].nLength ||
            got[k].nSource != want[k].nSource)
            std::abort();
    return 0;
}
