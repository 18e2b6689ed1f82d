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

bool HostApp::ChooseFile(const FileChoice& choice,
                         std::function<void(const std::string& path)> done) {
    if (!window_ || choosing_.exchange(true)) return false;
    window_->OnWindowThread([this, w = window_.get(), choice, done = std::move(done)] {
        const bool shown = w->ChooseFile(choice, [this, done](const std::string& path) {
            choosing_ = false;
            done(path);
        });
        if (!shown) {
            // No window any more: nothing was picked.
            choosing_ = false;
            done("");
        }
    });
    return true;
}

bool HostApp::PrintPage(const std::string& pdfPath,
                        std::function<void(const std::string& error)> done) {
    if (!window_ || printing_.exchange(true)) return false;
    window_->OnWindowThread([this, w = window_.get(), pdfPath, done = std::move(done)] {
        const bool started = w->PrintPage(pdfPath, [this, done](const std::string& error) {
            printing_ = false;
            done(error);
        });
        if (!started) {
            printing_ = false;
            done("没有可以打印的窗口");
        }
    });
    return true;
}

}  // namespace nimbra
