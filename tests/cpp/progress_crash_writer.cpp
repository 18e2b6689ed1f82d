// Saves the progress file in a loop until killed. Every record of one save carries the same
// generation number in "reps", so a reader can tell a whole document from a mixture.
#include <cstdio>
#include <string>

#include "progress/progress_file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path path = argv[1];
    quillmere::ProgressStore store;
    quillmere::ProgressFile file(store, [&] { return path; });
    file.load();
    int generation = store.words.empty() ? 0 : store.words.begin()->second.reps;
    for (;;) {
        ++generation;
        for (int i = 0; i < 3000; ++i) {
            auto& record = store.words["word" + std::to_string(i)];
            record.reps = generation;
            record.book = "cet4";
        }
        if (!file.save()) return 1;
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
