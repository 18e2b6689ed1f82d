// The framework's application object: configuration, bridge registry and served files.
#pragma once

#include <filesystem>
#include <functional>
#include <span>

#include "host/app_config.h"
#include "host/command_registry.h"
#include "host/embedded_file.h"
#include "host/platform_window.h"
#include "host/virtual_fs.h"
#include "host/window_control.h"

namespace nimbra {

class HostApp : public WindowControl {
  public:
    // Fills VirtualFS from the embedded files.
    HostApp(AppConfig config, std::span<const EmbeddedFile> files, HostOptions options = {});
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Runs the window until it closes and returns its exit code (see PlatformWindow::Run).
    int Run(const std::function<void()>& whilePageLoads = {});

    // Reach the window while it exists; before and after, they do nothing.
    void SetTopmost(bool on) override;
    void ApplyAppIcon() override;
    void DetachInputMethod() override;
    bool ChooseFile(const FileChoice& choice,
                    std::function<void(const std::string& path)> done) override;

    CommandRegistry& Registry() { return registry_; }
    VirtualFS& Vfs() { return vfs_; }

  private:
    AppConfig config_;
    HostOptions options_;
    CommandRegistry& registry_;
    VirtualFS& vfs_;
    std::unique_ptr<PlatformWindow> window_;
};

}  // namespace nimbra
