/*
 * Starts the platform window in Run and passes work between two threads: the page's messages go to
 * worker_, while calls on the window go the other way, as jobs for the window's thread. Until Run
 * has made window_, those calls do nothing or return false. Dialogs and prints share OneAtATime
 * but have separate busy flags, so a print may run beside an open file dialog.
 */
#include "host/host_app.h"

#include <utility>

namespace nimbra {

HostApp::HostApp(AppConfig config, std::span<const EmbeddedFile> files, HostOptions options)
    : config_(std::move(config)),
      options_(std::move(options)),
      registry_(CommandRegistry::Instance()),
      vfs_(VirtualFS::Instance()) {
    vfs_.LoadResources(files);
}

HostApp::~HostApp() {
    worker_.Finish();  // before the window goes: a command may still reach it
}

int HostApp::Run(const std::function<void()>& whilePageLoads) {
    window_ =
        CreatePlatformWindow(config_, registry_, vfs_, options_,
                             [this](std::function<void()> job) { worker_.Post(std::move(job)); });
    return window_->Run([this, whilePageLoads] {
        if (whilePageLoads) worker_.Post(whilePageLoads);
    });
}

void HostApp::SetTopmost(bool on) {
    // The raw pointer is enough: OnWindowThread never runs a job once the window is gone.
    if (window_) window_->OnWindowThread([w = window_.get(), on] { w->SetTopmost(on); });
}

void HostApp::ApplyAppIcon() {
    if (window_) window_->OnWindowThread([w = window_.get()] { w->ApplyAppIcon(); });
}

void HostApp::DetachInputMethod() {
    if (window_) window_->OnWindowThread([w = window_.get()] { w->DetachInputMethod(); });
}

void HostApp::ConnectToDesktop() {
    if (window_) window_->OnWindowThread([w = window_.get()] { w->ConnectToDesktop(); });
}

bool HostApp::OneAtATime(std::atomic<bool>& busy, const Begin& begin, Done done,
                         const std::string& whenGone) {
    // The window is tested first, so a call without one leaves `busy` clear. When exchange finds
    // it already true, the caller gets false and `done` is never called.
    if (!window_ || busy.exchange(true)) return false;
    window_->OnWindowThread([&busy, w = window_.get(), begin, done = std::move(done), whenGone] {
        const bool begun = begin(*w, [&busy, done](const std::string& outcome) {
            // Cleared before `done` runs, so `done` may itself start the next dialog or print.
            busy = false;
            done(outcome);
        });
        if (!begun) {
            // No window any more.
            busy = false;
            done(whenGone);
        }
    });
    return true;
}

bool HostApp::ChooseFile(const FileChoice& choice, Done done) {
    return OneAtATime(
        choosing_, [choice](PlatformWindow& w, Done end) { return w.ChooseFile(choice, end); },
        std::move(done), "");  // nothing was picked
}

bool HostApp::PrintPage(const std::string& pdfPath, Done done) {
    return OneAtATime(
        printing_, [pdfPath](PlatformWindow& w, Done end) { return w.PrintPage(pdfPath, end); },
        std::move(done), "没有可以打印的窗口");
}

}  // namespace nimbra
