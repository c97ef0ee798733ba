/*
 * Answers PCI BIOS queries from a directory tree instead of hardware. The first query indexes the
 * function folders by a packed bus, device and function key; later ones look up that index. Word
 * reads go through readConfiguration, which loads a function's config file whole and keeps the
 * last result.
 */
#include "novipar/device_directory_bios.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace novipar {
namespace {

struct FunctionAddress {
  unsigned domain = 0;
  unsigned bus = 0;
  unsigned device = 0;
  unsigned function = 0;
};

// Reads hex digits up to the separator; false unless at least one digit and the
// separator (or the end, when separator is 0) follow.
bool readHexField(std::string_view& text, char separator, unsigned maximum, unsigned& value) {
  value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] != separator) {
    const char c = text[digits];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * 16 + digit;
    // Checking after every digit also keeps value from overflowing, however long the field is.
    if (value > maximum) return false;
    ++digits;
  }
  if (digits == 0) return false;
  // The last field has no separator and must use up the whole text.
  if (separator == 0) {
    text.remove_prefix(digits);
    return text.empty();
  }
  if (digits == text.size()) return false;
  text.remove_prefix(digits + 1);
  return true;
}

// "0000:00:1f.3"
std::optional<FunctionAddress> parseFolderName(std::string_view name) {
  FunctionAddress address;
  // Each call strips its field and separator from name, so the order of calls is the order of the
  // fields; "0000:00:1f.3" gives 0, 0, 31 and 3.
  if (!readHexField(name, ':', 0xFFFFFF, address.domain)) return std::nullopt;
  if (!readHexField(name, ':', 0xFF, address.bus)) return std::nullopt;
  if (!readHexField(name, '.', 0x1F, address.device)) return std::nullopt;
  if (!readHexField(name, 0, 7, address.function)) return std::nullopt;
  return address;
}

// Owns the descriptor and closes it once on whichever path readConfigFile returns; a failed open,
// being negative, is not closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  [[nodiscard]] int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

DeviceDirectoryBios::DeviceDirectoryBios(std::filesystem::path root) : root_(std::move(root)) {}

void DeviceDirectoryBios::indexFunctions() {
  if (indexed_) return;
  // Set before the directory is looked at, so a missing one is not tried again and later changes
  // to the folders go unseen.
  indexed_ = true;
  std::error_code error;
  present_ = std::filesystem::is_directory(root_, error);
  if (!present_) return;
  // The error_code forms do not throw; an error ends the walk and keeps the folders indexed so
  // far.
  for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end;
       it.increment(error)) {
    const auto address = parseFolderName(it->path().filename().string());
    if (!address || address->domain != 0) continue;
    // Bus 1, device 2, function 3 becomes 256 + 16 + 3 = 275, the same key readConfiguration forms
    // from its arguments.
    const auto key =
        static_cast<FunctionKey>(address->bus * 256 + address->device * 8 + address->function);
    functions_[key] = it->path();
  }
}

BiosInstallation DeviceDirectoryBios::installationCheck() {
  indexFunctions();
  BiosInstallation installation;
  installation.present = present_;
  if (!present_) return installation;
  installation.mechanisms = 0x01;
  if (!functions_.empty()) {
    // The map is sorted and the bus is the key's high byte, so the last key holds the highest bus.
    installation.lastBus = static_cast<std::uint8_t>(functions_.rbegin()->first >> 8);
  }
  return installation;
}

std::optional<DeviceDirectoryBios::Configuration> DeviceDirectoryBios::readConfigFile(
    const std::filesystem::path& folder) {
  // Zeroed first, so bytes the file does not deliver read as zero.
  Configuration configuration{};
  const FileDescriptor file(::open((folder / "config").c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::size_t filled = 0;
  while (filled < configuration.size()) {
    const ssize_t count =
        ::read(file.get(), configuration.data() + filled, configuration.size() - filled);
    // An interrupted read is repeated; end of file or another error stops the loop, and the length
    // reached decides below.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled < standardHeaderSize) return std::nullopt;
  return configuration;
}

std::optional<DeviceDirectoryBios::Configuration> DeviceDirectoryBios::readConfiguration(
    std::uint8_t bus, std::uint8_t deviceFunction) {
  indexFunctions();
  const auto key = static_cast<FunctionKey>(bus * 256 + deviceFunction);
  // A failure is cached as well: cached_ is then empty under this key, and repeated reads do not
  // open the file again.
  if (cachedKey_ != key) {
    const auto folder = functions_.find(key);
    cached_ = folder == functions_.end() ? std::nullopt : readConfigFile(folder->second);
    cachedKey_ = key;
  }
  return cached_;
}

std::optional<std::uint16_t> DeviceDirectoryBios::readConfigurationWord(
    std::uint8_t bus, std::uint8_t deviceFunction, std::uint16_t reg) {
  // The word takes two bytes, so 254 is the last start that stays within the 256.
  if (reg > 254) return std::nullopt;
  const auto configuration = readConfiguration(bus, deviceFunction);
  if (!configuration) return std::nullopt;
  // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
  return static_cast<std::uint16_t>((*configuration)[reg] | ((*configuration)[reg + 1u] << 8));
}

}  // namespace novipar
