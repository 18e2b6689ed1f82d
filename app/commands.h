// The bridge commands. The command table (command_table.cpp) declares each one's arguments and
// answer; the arguments come decoded and checked against it (nimbra::Args), and the command
// calls the WordService with plain values. A refusal meant for the learner is a
// nimbra::Refusal; the bridge reports it, or any other failure named with the command, to the
// page.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

#include "app/word_service.h"
#include "host/command_contract.h"
#include "host/command_registry.h"
#include "host/window_control.h"

namespace quillmere {

using Json = nlohmann::json;

using Args = nimbra::Args;

inline constexpr const char* kVersion = QM_VERSION;
// The declarations' own format: a page that knows another refuses to start.
inline constexpr int kContractVersion = 1;
// The more new words 再学 offers at the day's end, and word.moreNew allows when not told.
inline constexpr std::int32_t kMoreNewWords = 10;

struct CommandContext {
    WordService& service;
    nimbra::CommandRegistry& bridge;  // for events
    nimbra::WindowControl& window;
};

// Every command of the command table.
void registerCommands(const CommandContext& ctx);
// One command as registered: its arguments decoded, then its handler; empty for no command.
nimbra::CommandHandler commandHandler(const CommandContext& ctx, std::string_view name);
// Every answer checked against its declaration as it goes out, a mismatch failing the command:
// for tests, off in the program.
void checkAnswersAgainstContract(bool on);
// The commands' and the settings' declarations, as the page reads them.
const Json& contractJson();

Json bootCommand(const CommandContext& ctx, const Args& args);
Json bootShown(const CommandContext& ctx, const Args& args);
Json windowPin(const CommandContext& ctx, const Args& args);

Json bookList(const CommandContext& ctx, const Args& args);
Json bookSwitch(const CommandContext& ctx, const Args& args);
Json bookPreview(const CommandContext& ctx, const Args& args);
Json bookImport(const CommandContext& ctx, const Args& args);
Json bookRemove(const CommandContext& ctx, const Args& args);

Json wordNext(const CommandContext& ctx, const Args& args);
Json wordGrade(const CommandContext& ctx, const Args& args);
Json wordKnown(const CommandContext& ctx, const Args& args);
Json wordSkip(const CommandContext& ctx, const Args& args);
Json wordUndo(const CommandContext& ctx, const Args& args);
Json wordMoreNew(const CommandContext& ctx, const Args& args);
Json statsHistory(const CommandContext& ctx, const Args& args);
Json statsSchedule(const CommandContext& ctx, const Args& args);
Json errorsList(const CommandContext& ctx, const Args& args);
Json statsMemory(const CommandContext& ctx, const Args& args);
Json memoryFit(const CommandContext& ctx, const Args& args);

Json settingsSet(const CommandContext& ctx, const Args& args);
Json progressSave(const CommandContext& ctx, const Args& args);
Json progressReset(const CommandContext& ctx, const Args& args);

Json speakCommand(const CommandContext& ctx, const Args& args);
Json recordingsStatus(const CommandContext& ctx, const Args& args);

Json sheetWords(const CommandContext& ctx, const Args& args);
Json sheetPrint(const CommandContext& ctx, const Args& args);

Json syncStatus(const CommandContext& ctx, const Args& args);
Json syncConfigure(const CommandContext& ctx, const Args& args);
Json syncNow(const CommandContext& ctx, const Args& args);
Json syncOff(const CommandContext& ctx, const Args& args);
// The event a finished sync sends the page.
Json syncOutcomeJson(const SyncOutcome& outcome);

// Adds "saved": false and the reason to an answer when its save failed.
void noteSave(Json& answer, const SaveOutcome& save);
// Adds what the main screen shows of the records after an answer, a reset or a restore: the
// words answered today, the open book's mastered and total counts, and the reviews due today.
void noteCounts(Json& answer, WordService& service);

// The answer of `act`. When it refuses the learner's file (std::invalid_argument) or cannot
// write one (std::runtime_error), a nimbra::Refusal with the reason: it is for the learner, in
// Chinese, not a fault of the page.
Json learnerRefusals(const std::function<Json()>& act);
// A "path" argument that must be given.
std::filesystem::path requiredPath(const Args& args);

Json fileChoose(const CommandContext& ctx, const Args& args);
Json progressExport(const CommandContext& ctx, const Args& args);
Json progressRestore(const CommandContext& ctx, const Args& args);
Json progressExportErrors(const CommandContext& ctx, const Args& args);
Json bookExport(const CommandContext& ctx, const Args& args);

}  // namespace quillmere
