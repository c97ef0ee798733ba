#include "dk/tools/host/host_walk_guard.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace dk {

namespace {

constexpr std::array<std::string_view, 22> pseudo_types = {
    "proc",     "sysfs",     "devtmpfs",  "devpts",  "cgroup",     "cgroup2", "tracefs",    "debugfs",
    "securityfs", "pstore",  "bpf",       "configfs", "fusectl",   "mqueue",  "hugetlbfs",  "binfmt_misc",
    "selinuxfs", "efivarfs", "autofs",    "rpc_pipefs", "nsfs", "nfsd"};

// Magic numbers of statfs, for when the mount table cannot be read.
constexpr std::array<long, 9> pseudo_magics = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x74726163,  // tracefs
    0x64626720,  // debugfs
    0x73636673,  // securityfs
    0xcafe4a11,  // bpf
};

// Devices of the pseudo file systems in /proc/self/mountinfo: "id parent
// major:minor root mount-point options ... - type source options".
struct PseudoMounts {
  bool table_read = false;
  std::set<dev_t> devices;
};

PseudoMounts pseudoMounts() {
  PseudoMounts mounts;
  std::set<dev_t>& devices = mounts.devices;
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    mounts.table_read = true;
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    const auto separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream tail(line.substr(separator + 3));
    std::string type;
    tail >> type;
    if (std::find(pseudo_types.begin(), pseudo_types.end(), type) == pseudo_types.end()) continue;
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::istringstream pair(numbers);
    if (pair >> major >> colon >> minor && colon == ':') devices.insert(::makedev(major, minor));
  }
  return mounts;
}

}  // namespace

WalkGuard hostWalkGuard(HostOs& os) {
  auto mounts = std::make_shared<const PseudoMounts>(pseudoMounts());
  return [&os, mounts](std::string_view directory) {
    if (directory.size() <= 3) return true;  // the drive's root is always walked
    const auto host = os.walkInto(directory);
    if (!host.ok()) return true;  // the search itself reports what is wrong
    // A directory its watched listings know is no link; its device is known too.
    if (host.value.listed_device != 0 && mounts->table_read) return mounts->devices.count(host.value.listed_device) == 0;
    struct stat info {};
    const std::string& path = host.value.path;
    if (::lstat(path.c_str(), &info) != 0) return true;
    if (S_ISLNK(info.st_mode)) return false;
    if (mounts->devices.count(info.st_dev) != 0) return false;
    if (mounts->table_read) return true;
    struct statfs fs {};
    return !(::statfs(path.c_str(), &fs) == 0 &&
             std::find(pseudo_magics.begin(), pseudo_magics.end(), static_cast<long>(fs.f_type)) !=
                 pseudo_magics.end());
  };
}

}  // namespace dk
