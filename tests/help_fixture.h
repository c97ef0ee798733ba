#pragma once
// The help window on the sim machine: a dialog fixture with drive C:, the
// disk-call wrapper, and a small DK.HLP written byte by byte from the file
// layout alone (so that reader and compiler cannot share a mistake).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "dk/viewers/help_viewer.h"

namespace dk::testing {

// DK.HLP written by hand: the scrambling byte, the signature at 8, the
// scrambled index pointer at 404, 26-byte page headers.
class HandHelpFile {
 public:
  static constexpr std::uint8_t scramble = 0xD6;
  HandHelpFile() : bytes_(408, '\0') { std::memcpy(bytes_.data() + 8, "DK 4.01 Help\0", 13); }

  void setIndexPointer(std::uint32_t offset) { put32Scrambled(404, offset); }
  // A page at `offset` (the file grows as needed): header fields, then the text block.
  void putPage(std::uint32_t offset, std::uint16_t kind, std::uint16_t count, std::uint16_t entry,
               std::uint32_t indexOffset, const std::string& text, std::uint16_t length = 0xFFFF) {
    std::string head(26, '\0');
    put16(head, 0, kind);
    put16(head, 2, length == 0xFFFF ? static_cast<std::uint16_t>(text.size()) : length);
    put16(head, 4, count);
    put16(head, 8, entry);
    put32(head, 10, indexOffset);
    place(offset, head + text);
  }
  // An index text block: the entries, then the titles.
  static std::string indexBlock(const std::vector<std::uint32_t>& offsets, const std::vector<std::string>& titles) {
    std::string block;
    for (std::uint32_t o : offsets) {
      std::string entry(6, '\0');
      put32(entry, 2, o);
      block += entry;
    }
    for (const auto& t : titles) block += t + '\0';
    return block;
  }
  static std::string textBlock(const std::string& title, const std::vector<std::string>& lines) {
    std::string block = title + '\0';
    for (const auto& l : lines) block += l + '\0';
    return block;
  }
  [[nodiscard]] std::string& bytes() { return bytes_; }

 private:
  static void put16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  }
  static void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, static_cast<std::uint16_t>(v));
    put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  void put32Scrambled(std::size_t at, std::uint32_t v) {
    std::string four(4, '\0');
    put32(four, 0, v);
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(four[i] ^ static_cast<char>(scramble));
  }
  void place(std::uint32_t offset, const std::string& plain) {
    if (bytes_.size() < offset + plain.size()) bytes_.resize(offset + plain.size(), '\0');
    for (std::size_t i = 0; i < plain.size(); ++i)
      bytes_[offset + i] = static_cast<char>(plain[i] ^ static_cast<char>(scramble));
  }
  std::string bytes_;
};

// A help file of `topics` text pages titled "Topic 1", ...; page k has
// `lines` lines "Topic k line j". The index lies behind the pages.
inline HandHelpFile topicsFile(int topics, int lines = 3) {
  HandHelpFile file;
  std::vector<std::uint32_t> offsets;
  std::vector<std::string> titles;
  std::uint32_t at = 500;
  std::vector<std::string> blocks;
  for (int k = 1; k <= topics; ++k) {
    std::vector<std::string> body;
    for (int j = 1; j <= lines; ++j) body.push_back("Topic " + std::to_string(k) + " line " + std::to_string(j));
    blocks.push_back(HandHelpFile::textBlock("Topic " + std::to_string(k), body));
    titles.push_back("Topic " + std::to_string(k));
    offsets.push_back(at);
    at += static_cast<std::uint32_t>(26 + blocks.back().size() + 7);  // a few bytes between pages
  }
  const std::uint32_t index = at + 3;
  for (int k = 0; k < topics; ++k)
    file.putPage(offsets[k], 1, static_cast<std::uint16_t>(lines + 1), static_cast<std::uint16_t>(k), index, blocks[k]);
  file.putPage(index, 0, static_cast<std::uint16_t>(topics), 0, 0xFFFFFFFF, HandHelpFile::indexBlock(offsets, titles));
  file.setIndexPointer(index);
  return file;
}

struct HelpFixture : DialogFixture {
  HelpFixture() {
    os.addDrive('C');
    state->transient.screen_rows = 25;
  }
  void install(const std::string& bytes) { os.addFile("C:\\DK\\DK.HLP", bytes); }

  // Opens help on `topic` with the keys scripted; F1 goes to the help hook
  // as the key reader would send it.
  void open(int topic, std::vector<KeyWord> words) {
    script(std::move(words));
    dialogs.setHooks(hooksWithHelp());
    showHelp(services, topic);
  }
  DialogHooks hooksWithHelp() {
    DialogHooks hooks = scriptedHooks();
    auto read = hooks.read_key;
    hooks.read_key = [this, read](std::uint8_t context) {
      KeyWord k = read(context);
      while (k == keys::f1) {
        f1_screens.push_back(state->transient.screen_buffer);
        showHelp(services, state->transient.help_topic);
        f1_after.push_back(state->transient.screen_buffer);
        k = read(context);
      }
      return k;
    };
    return hooks;
  }

  [[nodiscard]] int rows() const { return state->transient.screen_rows; }
  // The text of a screen row, columns 9 to 70.
  static std::string textAt(const CellBuffer& buffer, int row) {
    std::string s;
    for (int c = 9; c < 71; ++c) s += static_cast<char>(buffer.at(c, row).character);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  [[nodiscard]] std::string titleOf(const CellBuffer& b) const { return textAt(b, 3); }
  [[nodiscard]] std::vector<std::string> itemsOf(const CellBuffer& b) const {
    std::vector<std::string> items;
    for (int r = 6; r < 6 + rows() - 12; ++r) items.push_back(textAt(b, r));
    return items;
  }
  // The item row drawn in role 29 (the selected index entry), or -1.
  [[nodiscard]] int selectedRow(const CellBuffer& b) const {
    const std::uint8_t selected = screen.attributeOfRole(29);
    for (int r = 6; r < 6 + rows() - 12; ++r)
      if (b.at(9, r).attribute == selected && b.at(70, r).attribute == selected) return r - 6;
    return -1;
  }
  [[nodiscard]] bool showsErrorBox(const CellBuffer& b) const {
    std::string all;
    for (int r = 0; r < rows(); ++r) {
      for (int c = 0; c < screen_columns; ++c) all += static_cast<char>(b.at(c, r).character);
      all += '\n';
    }
    return all.find(" Help ") != std::string::npos && all.find("There was error reading data") != std::string::npos &&
           all.find("from the help file.") != std::string::npos && all.find(" Ok ") != std::string::npos;
  }

  std::uint8_t critical = 0;
  DiskCall disk{os, critical};
  std::vector<std::string> directories{"C:\\DK\\"};
  HelpServices services{dialogs, mouse, disk, directories, {}};
  std::vector<CellBuffer> f1_screens;
  std::vector<CellBuffer> f1_after;
};

}  // namespace dk::testing
