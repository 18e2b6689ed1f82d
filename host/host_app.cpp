#include "host/host_app.h"

#include <utility>

#include "host/app_paths.h"

namespace nimbra {

HostApp::HostApp(AppConfig config, std::span<const EmbeddedFile> files)
    : config_(std::move(config)),
      registry_(CommandRegistry::Instance()),
      vfs_(VirtualFS::Instance()) {
    FillVirtualFS(vfs_, files, ExecutableDir());
}

int HostApp::Run() { return 0; }

}  // namespace nimbra
