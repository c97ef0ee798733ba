#pragma once
// The function-key bar's labels, its label sets and which set each key-bar
// context shows for each held modifier.

#include <array>
#include <cstdint>
#include <string_view>

namespace dk {

inline constexpr int key_bar_label_count = 34;  // index 0 is blank
inline constexpr int key_bar_set_count = 19;
inline constexpr int key_bar_context_count = 15;
inline constexpr int key_bar_label_width = 6;

// Modifier columns of the context table.
enum class KeyBarModifier : std::uint8_t { none, shift, ctrl, alt };

// The 6-character label `index` (0..33) shows.
[[nodiscard]] std::string_view keyBarLabel(int index);
// The label index of function key `key` (0 = F1 .. 9 = F10) in `set`;
// any set number outside 0..18 shows the empty set.
[[nodiscard]] int keyBarLabelIndex(int set, int key);
// The set a context shows for a modifier; contexts outside 0..14 (255 clears
// the bar) show set 0.
[[nodiscard]] int keyBarLabelSet(int context, KeyBarModifier modifier);

// Contexts named by the parts that read keys.
namespace key_bar_context {
inline constexpr int panels = 0;  // with EGA or better; 9 without
inline constexpr int menus = 1;
inline constexpr int critical_error = 2;
inline constexpr int panels_without_ega = 9;
inline constexpr int speed_search = 11;
inline constexpr int directory_tree = 14;
inline constexpr int clear = 255;
}  // namespace key_bar_context

}  // namespace dk
