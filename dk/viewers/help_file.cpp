/*
 * Reads pages of a help file whose page headers and texts are XORed with one byte. open() compares
 * the plain signature and keeps the index pointer; load() reads a page as a fixed header followed
 * by its text. HelpPage then splits that text into zero-ended strings: an ordinary page has its
 * title first and the items after it, an index page a table of entries and then their titles.
 */
#include "dk/viewers/help_file.h"

#include <algorithm>
#include <cstring>

namespace dk {

void unscramble(std::span<std::uint8_t> bytes) {
  // XOR with the same byte undoes itself, so a block must pass through here just once after it is
  // read.
  for (auto& b : bytes) b ^= help_scramble_byte;
}

int HelpPage::itemCount() const {
  // Subtracted as int, so a kind above the count ends as 0 items and not as a huge number; count 5
  // and kind 1 give 4.
  const int items = static_cast<int>(header.count) - static_cast<int>(header.kind);
  return std::max(items, 0);
}

// Steps over k zero-ended strings; a last one without its zero ends with the text. The view points
// into the page's text and is valid no longer than that.
std::string_view HelpPage::string(std::size_t from, int k) const {
  std::size_t at = from;
  for (int i = 0; i < k; ++i) {
    while (at < text.size() && text[at] != 0) ++at;
    if (at >= text.size()) return {};
    ++at;
  }
  if (at >= text.size()) return {};
  std::size_t end = at;
  while (end < text.size() && text[end] != 0) ++end;
  return {reinterpret_cast<const char*>(text.data()) + at, end - at};
}

std::string_view HelpPage::title() const {
  if (isIndex()) return {};
  return string(0, 0);
}

std::string_view HelpPage::item(int k) const {
  if (k < 0 || k >= itemCount()) return {};
  if (!isIndex()) return string(0, k + 1);
  const std::size_t titles = static_cast<std::size_t>(header.count) * help_index_entry_size;
  return string(titles, k);
}

std::optional<std::uint32_t> HelpPage::entryOffset(int k) const {
  if (!isIndex() || k < 0 || k >= itemCount()) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(k) * help_index_entry_size;
  // The count comes from the file and may promise more entries than the text holds.
  if (at + help_index_entry_size > text.size()) return std::nullopt;
  HelpIndexEntry entry;
  // Copied out because an entry's bytes in the text need not be aligned for its type.
  std::memcpy(&entry, text.data() + at, sizeof entry);
  return static_cast<std::uint32_t>(entry.page_offset);
}

HelpFile::~HelpFile() { close(); }

void HelpFile::close() {
  if (!handle_) return;
  const FileHandle handle = *handle_;
  handle_.reset();
  (void)disk_([&](OsServices& dos) { return dos.close(handle); });
}

HelpFile::Opened HelpFile::open(std::string_view path) {
  close();
  auto opened = disk_.open(path, OpenAccess::read_only_deny_none);
  if (!opened.ok()) return Opened::missing;
  handle_ = opened.value;
  std::array<std::uint8_t, help_signature.size()> signature{};
  // After a bad result the handle stays open until close(), the next open() or the destructor.
  if (!readAt(help_signature_offset, signature)) return Opened::bad;
  if (!std::equal(signature.begin(), signature.end(), help_signature.begin(),
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
    return Opened::bad;
  Word32 pointer;
  if (!readAt(help_index_pointer_offset, pointer.bytes)) return Opened::bad;
  unscramble(pointer.bytes);
  index_pointer_ = pointer;
  return Opened::ok;
}

bool HelpFile::readNext(std::span<std::uint8_t> into) {
  if (!handle_) return false;
  const FileHandle handle = *handle_;
  auto read = disk_([&](OsServices& dos) { return dos.read(handle, into); });
  // A short read counts as a failure, so a partly filled block is not taken for a whole one.
  return read.ok() && read.value == into.size();
}

bool HelpFile::readAt(std::uint32_t offset, std::span<std::uint8_t> into) {
  if (!handle_) return false;
  const FileHandle handle = *handle_;
  auto sought = disk_([&](OsServices& dos) { return dos.seek(handle, offset, SeekOrigin::start); });
  if (!sought.ok() || sought.value != offset) return false;
  return readNext(into);
}

std::optional<HelpPage> HelpFile::load(std::uint32_t offset) {
  HelpPage page;
  page.offset = offset;
  std::array<std::uint8_t, sizeof(HelpPageHeader)> head{};
  if (!readAt(offset, head)) return std::nullopt;
  unscramble(head);
  std::memcpy(&page.header, head.data(), head.size());
  // Checked before the resize, so that a damaged length does not ask for a huge block.
  if (page.header.text_length >= help_text_limit) return std::nullopt;
  page.text.resize(page.header.text_length);
  // The text follows its header directly, so reading goes on without a seek.
  if (!readNext(page.text)) return std::nullopt;
  unscramble(page.text);
  return page;
}

}  // namespace dk
