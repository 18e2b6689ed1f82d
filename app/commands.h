// The bridge commands. Each reads and checks its arguments at the door (ArgString, ArgInt, ...,
// which throw nimbra::ArgumentError naming the argument), then calls the WordService with
// plain values; a refusal meant for the learner is a nimbra::Refusal. The bridge reports
// either to the page, named with the command.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

#include "app/word_service.h"
#include "host/command_registry.h"
#include "host/window_control.h"

namespace quillmere {

using Json = nlohmann::json;

inline constexpr const char* kVersion = QM_VERSION;

struct CommandContext {
    WordService& service;
    nimbra::CommandRegistry& bridge;  // for events
    nimbra::WindowControl& window;
};

// Every command, in the order of the command table.
void registerCommands(const CommandContext& ctx);

Json bootCommand(const CommandContext& ctx, const Json& args);
Json bootShown(const CommandContext& ctx, const Json& args);
Json windowPin(const CommandContext& ctx, const Json& args);

Json bookList(const CommandContext& ctx, const Json& args);
Json bookSwitch(const CommandContext& ctx, const Json& args);
Json bookPreview(const CommandContext& ctx, const Json& args);
Json bookImport(const CommandContext& ctx, const Json& args);
Json bookRemove(const CommandContext& ctx, const Json& args);

Json wordNext(const CommandContext& ctx, const Json& args);
Json wordGrade(const CommandContext& ctx, const Json& args);
Json wordKnown(const CommandContext& ctx, const Json& args);
Json wordSkip(const CommandContext& ctx, const Json& args);
Json wordUndo(const CommandContext& ctx, const Json& args);
Json wordMoreNew(const CommandContext& ctx, const Json& args);
Json statsHistory(const CommandContext& ctx, const Json& args);
Json statsSchedule(const CommandContext& ctx, const Json& args);
Json errorsList(const CommandContext& ctx, const Json& args);
Json statsMemory(const CommandContext& ctx, const Json& args);
Json memoryFit(const CommandContext& ctx, const Json& args);

Json settingsSet(const CommandContext& ctx, const Json& args);
Json progressSave(const CommandContext& ctx, const Json& args);
Json progressReset(const CommandContext& ctx, const Json& args);

Json speakCommand(const CommandContext& ctx, const Json& args);

Json sheetWords(const CommandContext& ctx, const Json& args);
Json sheetPrint(const CommandContext& ctx, const Json& args);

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
std::filesystem::path requiredPath(const Json& args);

Json fileChoose(const CommandContext& ctx, const Json& args);
Json progressExport(const CommandContext& ctx, const Json& args);
Json progressRestore(const CommandContext& ctx, const Json& args);
Json progressExportErrors(const CommandContext& ctx, const Json& args);
Json bookExport(const CommandContext& ctx, const Json& args);

}  // namespace quillmere
