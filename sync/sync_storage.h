// Where the journals are kept, as sync sees it: one folder of files that are listed, read,
// added whole and removed. A file is added under a temporary name and then moved into place,
// so that no reader ever sees half of one.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Why storage failed, each with what the learner reads.
enum class StorageFault {
    Unreachable,  // 连不上服务器
    Slow,         // 服务器没有回应
    Password,     // 密码不对
    Forbidden,    // 没有权限
    Missing,      // 地址不对
    Locked,       // 被锁定
    Full,         // 网盘已满
    Server,       // 服务器出错
    Certificate,  // 证书不对
    Cut,          // 连接中断
    Refused,      // the address itself: not https, or not a folder
    Stopped,      // the program is closing
};

class StorageError : public std::runtime_error {
  public:
    StorageError(StorageFault fault, const std::string& detail)
        : std::runtime_error(detail), fault(fault) {}
    StorageFault fault;
};

// For the learner, in Chinese: the cause, then what to do.
std::string faultMessage(StorageFault fault);

class SyncStorage {
  public:
    virtual ~SyncStorage() = default;
    // The files' names in the journals' folder; none while the folder is not there yet.
    virtual std::vector<std::string> list() = 0;
    // A file's bytes, at most `limit` of them (more is an error).
    virtual std::string get(const std::string& name, std::size_t limit) = 0;
    // Adds `bytes` as `name`, through `temporary`; the folder is made when missing. A file
    // already there under `name` is never replaced.
    virtual void put(const std::string& name, const std::string& temporary,
                     std::string_view bytes) = 0;
    virtual void remove(const std::string& name) = 0;
    // Requests made and bytes sent so far.
    std::int64_t requests = 0;
    std::int64_t bytesSent = 0;
};

}  // namespace quillmere
