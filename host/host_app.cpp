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

HostApp::~HostApp() = default;

int HostApp::Run(const std::function<void()>& whilePageLoads) {
    window_ = CreatePlatformWindow(config_, registry_, vfs_, options_);
    return window_->Run(whilePageLoads);
}

void HostApp::SetTopmost(bool on) {
    if (window_) window_->SetTopmost(on);
}

void HostApp::ApplyAppIcon() {
    if (window_) window_->ApplyAppIcon();
}

bool HostApp::ChooseFile(const FileChoice& choice,
                         std::function<void(const std::string& path)> done) {
    return window_ && window_->ChooseFile(choice, std::move(done));
}

void HostApp::DetachInputMethod() {
    if (window_) window_->DetachInputMethod();
}

}  // namespace nimbra
