// The glibc symbols that the compiler's prebuilt C++ runtime (libstdc++ and
// the unwinder, built on a glibc system) calls and musl does not define,
// implemented on what musl has. Linked into the self-extracting module only.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <link.h>
#include <unistd.h>

// glibc's description of the loaded object around an address (the layout of
// glibc 2.35 and later on x86-64), of which the unwinder reads the frame
// table.
extern "C" struct dl_find_object {
    unsigned long long dlfo_flags;
    void* dlfo_map_start;
    void* dlfo_map_end;
    struct link_map* dlfo_link_map;
    void* dlfo_eh_frame;
    unsigned long long dlfo_reserved[7];
};

namespace {

struct ObjectSearch {
    uintptr_t address;
    dl_find_object* result;
    bool found;
};

// Fills the search's result when the object `info` describes maps its
// address.
int DescribeObjectAround(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ObjectSearch*>(data);
    uintptr_t start = UINTPTR_MAX, end = 0;
    bool holdsAddress = false;
    void* frameTable = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_GNU_EH_FRAME)
            frameTable = reinterpret_cast<void*>(begin);
        if (segment.p_type != PT_LOAD)
            continue;
        start = begin < start ? begin : start;
        end = begin + segment.p_memsz > end ? begin + segment.p_memsz : end;
        holdsAddress =
            holdsAddress || (search->address >= begin && search->address < begin + segment.p_memsz);
    }
    if (!holdsAddress)
        return 0;
    *search->result = dl_find_object{};
    search->result->dlfo_map_start = reinterpret_cast<void*>(start);
    search->result->dlfo_map_end = reinterpret_cast<void*>(end);
    search->result->dlfo_eh_frame = frameTable;
    search->found = true;
    return 1;
}

void WriteError(const char* text) {
    // Nothing is left to do about a failed write on the way to abort().
    if (write(STDERR_FILENO, text, std::strlen(text)) < 0)
        return;
}

// The end of a program that lets an exception escape, as the C++ runtime's
// own handler ends it but without the exception's type name: printing that
// takes the runtime's demangler, a tenth of the module's size.
[[noreturn]] void ReportUncaughtExceptionAndAbort() {
    WriteError("terminate called after throwing an exception\n");
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& error) {
            WriteError("  what():  ");
            WriteError(error.what());
            WriteError("\n");
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

// The handler std::terminate() calls; defining it keeps the runtime's own,
// and with it the demangler, out of the module.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = ReportUncaughtExceptionAndAbort;
} // namespace __cxxabiv1

extern "C" {

// glibc sets this while the process has one thread, letting the C++ runtime
// skip atomic operations; never claiming so is always correct.
char __libc_single_threaded = 0;

// 0 and the description of the loaded object that maps `address`, -1 when
// none does, as glibc's.
int _dl_find_object(void* address, dl_find_object* result) {
    ObjectSearch search{reinterpret_cast<uintptr_t>(address), result, false};
    dl_iterate_phdr(DescribeObjectAround, &search);
    return search.found ? 0 : -1;
}

} // extern "C"
