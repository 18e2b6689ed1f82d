// The framework's application object: configuration, bridge registry and served files.
#pragma once

#include <filesystem>
#include <span>

#include "host/app_config.h"
#include "host/command_registry.h"
#include "host/embedded_file.h"
#include "host/virtual_fs.h"
#include "host/window_control.h"

namespace nimbra {

class HostApp : public WindowControl {
public:
    // Fills VirtualFS from the embedded files, else from a front-end folder beside the program.
    HostApp(AppConfig config, std::span<const EmbeddedFile> files);
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Runs the window until it closes and returns the exit code: 0, or -1 when the window
    // cannot be created. No window exists on this build yet, so it returns at once.
    int Run();

    // No window exists on this build yet: these do nothing, as for a window not yet created.
    void SetTopmost(bool) override {}
    void ApplyAppIcon() override {}
    void DetachInputMethod() override {}

    const AppConfig& Config() const { return config_; }
    CommandRegistry& Registry() { return registry_; }
    VirtualFS& Vfs() { return vfs_; }

private:
    AppConfig config_;
    CommandRegistry& registry_;
    VirtualFS& vfs_;
};

}  // namespace nimbra
