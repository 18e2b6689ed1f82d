// Any bytes as words.json: whatever loads must save and load again to the same store.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "progress/progress_file.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = fuzz_support::ScratchFolder("progress");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = Folder() / "words.json";
    std::filesystem::remove(file.string() + ".bak");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    quillmere::ProgressStore store;
    quillmere::ProgressFile progress(
        store, [&] { return file; }, [] { return 1'700'000'000; });
    if (!progress.load()) return 0;

    bool saved = false;
    try {
        saved = progress.save();
    } catch (const nlohmann::json::exception&) {
        return 0;  // texts that are not UTF-8 cannot be written; the save says so by throwing
    }
    if (!saved) std::abort();
    quillmere::ProgressStore again;
    quillmere::ProgressFile reread(again, [&] { return file; });
    if (!reread.load()) std::abort();  // a file we wrote must always read back
    again.lastSavedAt = store.lastSavedAt;
    if (!(again == store)) std::abort();
    return 0;
}
