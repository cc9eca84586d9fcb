#pragma once
// Memory that one job takes again and again, in sizes that vary from use to
// use: kept between the uses and replaced only by a larger one. An allocator
// may give every large freed block back to the system (the static
// self-extracting module's does), and then each fresh block costs a mapping
// and a page fault for every page touched.

#include <cstddef>
#include <cstdint>
#include <memory>

class CReusedBuffer {
public:
    // At least `size` bytes, holding whatever the last use left there; valid
    // until the next call.
    uint8_t* Take(size_t size);

private:
    std::unique_ptr<uint8_t[]> m_pData;
    size_t m_nSize = 0;
};
