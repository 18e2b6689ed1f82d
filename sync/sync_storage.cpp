/*
 * Gives each storage fault a fixed Chinese sentence, chosen by the fault alone; the detail text of
 * a StorageError plays no part.
 */
#include "sync/sync_storage.h"

namespace quillmere {

std::string faultMessage(StorageFault fault) {
    switch (fault) {
        case StorageFault::Unreachable:
            return "连不上服务器：请检查网络和地址";
        case StorageFault::Slow:
            return "服务器没有回应：网络太慢或服务器太忙，稍后会再试";
        case StorageFault::Password:
            return "密码不对：请检查账号和应用密码";
        case StorageFault::Forbidden:
            return "没有权限：这个账号不能写这个文件夹";
        case StorageFault::Missing:
            return "地址不对：服务器上没有这个文件夹";
        case StorageFault::Locked:
            return "文件夹被锁定：稍后会再试";
        case StorageFault::Full:
            return "网盘已满：请腾出空间";
        case StorageFault::Server:
            return "服务器出错：稍后会再试";
        case StorageFault::Certificate:
            return "服务器的证书不对：连接不安全，没有同步";
        case StorageFault::Cut:
            return "连接中断：稍后会再试";
        case StorageFault::Refused:
            return "地址不对：请填写以 https:// 开头的 WebDAV 地址";
        // Breaks instead of returning, so that the last line serves both this fault and a value
        // outside the enumeration, and no path ends without a message.
        case StorageFault::Stopped:
            break;
    }
    return "同步被中止：下次启动时继续";
}

}  // namespace quillmere
