// Journals in a folder of this computer's that something else carries (a sync client's folder,
// a USB stick): the same layout as on a WebDAV server, under <folder>/Quillmere/journals.
#pragma once

#include <filesystem>

#include "sync/sync_storage.h"

namespace quillmere {

class FolderStorage : public SyncStorage {
  public:
    explicit FolderStorage(std::filesystem::path folder);
    std::vector<std::string> list() override;
    std::string get(const std::string& name, std::size_t limit) override;
    void put(const std::string& name, const std::string& temporary,
             std::string_view bytes) override;
    void remove(const std::string& name) override;

  private:
    std::filesystem::path root_;
    std::filesystem::path journals_;
};

}  // namespace quillmere
