// The application's parts on their own: the library's start-book rule, and the session when
// the library loses or replaces the list being practised.
#include <gtest/gtest.h>

#include "app/learner_records.h"
#include "app/practice_session.h"
#include "app/word_library.h"
#include "host/virtual_fs.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteFile;

// A wanted list that was scanned wins, even over cet6. Failing that, cet6 is taken if present,
// then the list whose id sorts first, and with no lists the answer is an empty string.
TEST(WordLibraryTest, TheStartBook) {
    struct Case {
        std::vector<const char*> lists;
        const char* wanted;
        const char* start;
    };
    const Case cases[] = {
        {{"cet4", "cet6", "gre"}, "gre", "gre"},
        {{"cet4", "cet6", "gre"}, "gone", "cet6"},
        {{"cet4", "cet6", "gre"}, "", "cet6"},
        {{"gre", "cet4"}, "gone", "cet4"},  // the lowest id
        {{}, "cet6", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        TempDir dir;
        // The last case writes no list, and startBook must still answer.
        for (const char* id : c.lists)
            WriteFile(dir.path() / "words" / (std::string(id) + ".txt"), "w\tn::词\n");
        nimbra::VirtualFS memory;
        WordLibrary library(memory, dir.path() / "books");
        library.scan((dir.path() / "words").string());
        EXPECT_EQ(library.startBook(c.wanted), c.start);
    }
}

TEST(PracticeSessionTest, AListRemovedOrReplacedUnderTheLearner) {
    TempDir dir;
    // cet6 is the list to fall back to; Unit.csv becomes the learner's own book.
    WriteFile(dir.path() / "words" / "cet6.txt", "alpha\tn::一\n");
    WriteFile(dir.path() / "Unit.csv", "apple,苹果\npear,梨\n");
    nimbra::VirtualFS memory;
    LearnerRecords records([&] { return dir.path() / "data" / "words.json"; });
    WordLibrary library(memory, dir.path() / "data" / "books");
    // Declared last, so it is destroyed before the library and records it was given.
    PracticeSession session(library, records);
    library.scan((dir.path() / "words").string());
    records.load();

    // Reads Unit.csv afresh on each call, so rewriting the file and importing again brings in the
    // new words.
    const auto import = [&](OnConflict onConflict) {
        const fs::path file = dir.path() / "Unit.csv";
        return library.importList(file, library.readList(WordLibrary::readImportFile(file)),
                                  onConflict);
    };
    const ImportOutcome first = import(OnConflict::Ask);
    ASSERT_TRUE(session.switchTo(first.id));
    EXPECT_EQ(session.total(), 2);

    WriteFile(dir.path() / "Unit.csv", "apple,苹果\npear,梨\nplum,李子\n");
    import(OnConflict::Replace);
    // The replaced book keeps its id, so the learner stays in it while the total goes from 2 to 3.
    session.bookChanged(first.id);
    EXPECT_EQ(session.active().id, first.id);
    EXPECT_EQ(session.total(), 3);  // the new words at once

    // Remove first, then tell the session: it finds the id gone and moves to cet6. lastBook must
    // move too, or the settings would still name a removed book.
    library.removeOwnBook(first.id);
    session.bookChanged(first.id);
    EXPECT_EQ(session.active().id, "cet6");
    EXPECT_EQ(records.settings().lastBook, "cet6");
}

}  // namespace
}  // namespace quillmere
