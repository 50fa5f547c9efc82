#include "platform/ModuleWarmUp.h"

#include "platform/SanitizerBuild.h"

#include <link.h>
#include <unistd.h>

#include <cstdint>

#if !defined(TUMBALO_ASAN_BUILD)
namespace {

struct WarmUp {
    uintptr_t pageSize;
    unsigned long pages;
};

int touchObject(struct dl_phdr_info* info, size_t, void* data)
{
    WarmUp* warm = static_cast<WarmUp*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        // Only loaded, readable segments are mapped readable; anything else would fault.
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_R) || header.p_memsz == 0) continue;
        const uintptr_t start = (info->dlpi_addr + header.p_vaddr) & ~(warm->pageSize - 1);
        const uintptr_t end = info->dlpi_addr + header.p_vaddr + header.p_memsz;
        for (uintptr_t page = start; page < end; page += warm->pageSize) {
            (void)*reinterpret_cast<const volatile unsigned char*>(page);
            ++warm->pages;
        }
    }
    return 0;
}

} // namespace
#endif

unsigned long warmUpModulePages()
{
#if defined(TUMBALO_ASAN_BUILD)
    // A read may land in a redzone the sanitizer poisons around a global and be reported
    // as an overflow, ending the program.
    return 0;
#else
    long size = sysconf(_SC_PAGESIZE);
    WarmUp warm{size > 0 ? static_cast<uintptr_t>(size) : 4096u, 0};
    dl_iterate_phdr(touchObject, &warm);
    return warm.pages;
#endif
}
