// The seam between the framework and a platform's window with its web view.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_config.h"
#include "host/command_registry.h"
#include "host/virtual_fs.h"
#include "host/window_control.h"

namespace nimbra {

struct HostOptions {
    // Let a WebDriver session drive the one web view (tests only).
    bool automation = false;
    // The application icon as PNG images of several sizes.
    std::vector<std::string_view> iconPngs;
};

// Runs one of the page's messages where commands run (see CommandWorker).
using MessageRunner = std::function<void(std::function<void()>)>;

// The window's own calls (WindowControl, OnWindowThread) are made on the window's thread.
class PlatformWindow : public WindowControl {
  public:
    // Shows the window and runs until it closes: 0 after a normal close, -1 when the window
    // cannot be created, -2 when the window system cannot be reached at all.
    // `whilePageLoads` runs once, when the web view first asks for a file of the app (or its
    // load ends without asking); never without a window.
    virtual int Run(const std::function<void()>& whilePageLoads) = 0;
    // Runs `job` soon on the window's thread, from any thread; never once the window is gone.
    virtual void OnWindowThread(std::function<void()> job) = 0;
};

// Tells the person at the screen something before any window exists: a message box where a
// display can be opened, else standard error.
void ShowStartupNotice(const std::string& title, const std::string& text);

// The page's messages are handed to `runMessage`; their answers reach the page from any thread.
std::unique_ptr<PlatformWindow> CreatePlatformWindow(const AppConfig& config,
                                                     CommandRegistry& registry, VirtualFS& vfs,
                                                     const HostOptions& options,
                                                     MessageRunner runMessage);

}  // namespace nimbra
