#pragma once
// The speed search: typing the beginning of a name moves the cursor to the
// first entry that starts with it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dk/panels/panels.h"

namespace dk {

inline constexpr std::size_t speed_search_length = 12;

// The first shown entry from `start` on (wrapping, back to `start`) whose
// name begins with `text`, compared in upper case; nothing when none does.
[[nodiscard]] std::optional<std::size_t> findNameStart(const PanelRecord& panel, std::string_view text,
                                                       std::size_t start, const CaseTable& upper = identityCaseTable());

class SpeedSearch {
 public:
  SpeedSearch(Panels& panels, PanelRecord& panel) : panels_(panels), panel_(panel) {}
  // Moves the cursor to the first name from the cursor on (from the entry
  // after it when `next`) that begins with the text; false when none does.
  using Finder = std::function<bool(std::string_view text, bool next)>;
  // A search over other names than the panel's entries (the tree's).
  SpeedSearch(Panels& panels, PanelRecord& panel, Finder finder)
      : panels_(panels), panel_(panel), finder_(std::move(finder)) {}

  enum class Outcome : std::uint8_t { going_on, ended_by_esc, ended_by_key };
  // Handles one key: edits or extends the text when a name begins with the
  // new text (the cursor moves there), refuses it otherwise.
  Outcome handleKey(KeyWord key);
  [[nodiscard]] std::string_view text() const { return {text_.data(), length()}; }

  // The whole search with its box: the first key, then keys from `readKey`
  // until one ends it. Returns the ending key for the main loop (none after Esc).
  std::optional<KeyWord> run(KeyWord first, const std::function<KeyWord()>& readKey);

 private:
  [[nodiscard]] std::size_t length() const;
  bool tryText(const std::array<char, speed_search_length + 1>& candidate, std::uint8_t cursor, bool next);
  void drawField();

  Panels& panels_;
  PanelRecord& panel_;
  Finder finder_;
  std::array<char, speed_search_length + 1> text_{};
  std::uint8_t cursor_ = 0;
  bool literal_ = false;
  Rect box_{};
};

}  // namespace dk
