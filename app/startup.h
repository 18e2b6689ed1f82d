// The program's start-up sequence, from the first boot-log line to the window's exit code.
#pragma once

#include <span>

#include "host/app_config.h"
#include "host/embedded_file.h"

namespace quillmere {

nimbra::AppConfig QuillmereConfig();

// `automation`: let a WebDriver session drive the window (tests only).
int RunProgram(std::span<const nimbra::EmbeddedFile> resources, bool automation);

}  // namespace quillmere
