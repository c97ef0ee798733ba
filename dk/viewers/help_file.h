#pragma once
// Reading DK.HLP: the signature, the index pointer and the pages. Nothing in
// the file is trusted: every length, count and offset is checked, a string
// without its terminator ends at the end of its block, and items the block
// does not hold read as empty.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dk/core/disk_call.h"
#include "dk/viewers/help_file_format.h"

namespace dk {

// One page as loaded: the unscrambled header and text block.
struct HelpPage {
  std::uint32_t offset = 0;  // where it lies in the file
  HelpPageHeader header{};
  std::vector<std::uint8_t> text;

  // The index page carries no index offset of its own.
  [[nodiscard]] bool isIndex() const { return header.index_offset == help_no_index; }
  // Items shown: count - kind (none when kind is larger).
  [[nodiscard]] int itemCount() const;
  // Index page: "The Dravik Commander, ..." is shown instead; text page: the first string.
  [[nodiscard]] std::string_view title() const;
  // Item k (from 0): the k-th title of the index, the (k+1)-th string of a
  // text page; empty beyond the block.
  [[nodiscard]] std::string_view item(int k) const;
  // Index page: the text page offset of entry k, when the block holds it.
  [[nodiscard]] std::optional<std::uint32_t> entryOffset(int k) const;

 private:
  [[nodiscard]] std::string_view string(std::size_t from, int k) const;
};

class HelpFile {
 public:
  enum class Opened : std::uint8_t { ok, missing, bad };

  explicit HelpFile(DiskCall& disk) : disk_(disk) {}
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;
  ~HelpFile();

  // Opens the file read-only (deny none), checks the signature and reads the
  // index pointer. missing: the file cannot be opened; bad: a read or seek
  // failed, came short, or the signature differs.
  Opened open(std::string_view path);
  [[nodiscard]] std::uint32_t indexPointer() const { return index_pointer_; }
  // Loads the page at `offset`; nothing on a seek or read failure, a short
  // read, or a text block of help_text_limit bytes or more.
  [[nodiscard]] std::optional<HelpPage> load(std::uint32_t offset);
  void close();

 private:
  bool readAt(std::uint32_t offset, std::span<std::uint8_t> into);
  bool readNext(std::span<std::uint8_t> into);

  DiskCall& disk_;
  std::optional<FileHandle> handle_;
  std::uint32_t index_pointer_ = 0;
};

// XORs every byte with the scrambling byte (the same both ways).
void unscramble(std::span<std::uint8_t> bytes);

}  // namespace dk
