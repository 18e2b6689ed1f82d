// Any bytes as the embedded word archive: nothing may ever be written outside the folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "library/word_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path base = fuzz_support::ScratchFolder("archive");
    const std::filesystem::path temp = base / "nimbra_quillmere";
    nimbra::VirtualFS vfs;
    if (size > 0) vfs.Add("/words.zip", std::string(reinterpret_cast<const char*>(data), size), "");
    quillmere::extractWordArchive(vfs, temp);
    // Only the extraction folder may exist below the base, and below the temp folder.
    for (const auto& entry : std::filesystem::directory_iterator(base)) {
        if (entry.path() != temp) std::abort();
    }
    if (std::filesystem::exists(temp)) {
        for (const auto& entry : std::filesystem::directory_iterator(temp)) {
            if (entry.path() != temp / "words") std::abort();
        }
    }
    std::filesystem::remove_all(temp);
    return 0;
}
