// The framework's application object: configuration, bridge registry and served files.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <span>

#include "host/app_config.h"
#include "host/command_registry.h"
#include "host/command_worker.h"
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
    // `whilePageLoads` is the first job of the command thread: every command comes after it.
    int Run(const std::function<void()>& whilePageLoads = {});
    // Runs the commands still queued, then ends the command thread: after it, what the
    // commands reach is this thread's again.
    void FinishCommands() { worker_.Finish(); }

    // Reach the window while it exists, from any thread; before and after, they do nothing.
    // A file dialog is refused while another is open.
    void SetTopmost(bool on) override;
    void ApplyAppIcon() override;
    void DetachInputMethod() override;
    void ConnectToDesktop() override;
    bool ChooseFile(const FileChoice& choice,
                    std::function<void(const std::string& path)> done) override;
    bool PrintPage(const std::string& pdfPath,
                   std::function<void(const std::string& error)> done) override;

    CommandRegistry& Registry() { return registry_; }
    VirtualFS& Vfs() { return vfs_; }

  private:
    using Done = std::function<void(const std::string&)>;
    using Begin = std::function<bool(PlatformWindow&, Done)>;
    // A dialog or a print: begun on the window's thread while no other of its kind (`busy`)
    // runs; `done` gets its outcome, or `whenGone` when the window has gone meanwhile.
    bool OneAtATime(std::atomic<bool>& busy, const Begin& begin, Done done,
                    const std::string& whenGone);

    AppConfig config_;
    HostOptions options_;
    CommandRegistry& registry_;
    VirtualFS& vfs_;
    std::unique_ptr<PlatformWindow> window_;
    std::atomic<bool> choosing_{false};
    std::atomic<bool> printing_{false};
    CommandWorker worker_;  // last: its jobs may reach every member above
};

}  // namespace nimbra
