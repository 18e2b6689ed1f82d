// Scripts bound for the page, queued from any thread and run on the window's thread.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host/command_registry.h"

namespace nimbra {

class ScriptQueue {
  public:
    // `wake` asks the window thread to call Drain() soon; it must be callable from any thread.
    explicit ScriptQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
    ScriptQueue(const ScriptQueue&) = delete;
    ScriptQueue& operator=(const ScriptQueue&) = delete;

    // The window handle exists (between creation and destruction of the native window).
    void SetWindowPresent(bool present) { windowPresent_ = present; }
    void SetWebViewPresent(bool present) { webViewPresent_ = present; }
    void SetReady(bool ready) { ready_ = ready; }
    void SetClosing() { closing_ = true; }

    // The script runner the bridge is given: queue and wake, unless the window is gone.
    void Push(const std::string& script);
    ScriptRunner Runner() {
        return [this](const std::string& script) { Push(script); };
    }

    // Runs queued scripts oldest first, while the web view is present, ready and not closing.
    void Drain(const std::function<void(const std::string&)>& runScript);

    // Drops what is queued without running it (tear-down).
    void Discard();
    std::size_t Size();

  private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::deque<std::string> scripts_;
    std::atomic<bool> windowPresent_{false};
    std::atomic<bool> webViewPresent_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> closing_{false};
};

// The diagnostic line written for each script run: length and its first 80 bytes.
std::string ScriptDiagnostic(const std::string& script);

}  // namespace nimbra
