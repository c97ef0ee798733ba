/*
 * Finds the text of a function key in three table steps: a context and a held modifier give a set,
 * the set and a key give a label index, and the index gives the text. The tables refer to each
 * other only by position, so an entry inserted in one has to be matched in the others.
 * Out-of-range numbers fall back to 0 at each step, and since set 0 holds only blank labels, an
 * unknown context ends as an empty bar.
 */
#include "dk/data/key_bar_labels.h"

namespace dk {

namespace {

// Each text is padded to exactly six characters, and its position is the number the enumerators
// below stand for. Too few entries would still compile and leave empty views at the end.
constexpr std::array<std::string_view, key_bar_label_count> labels{
    "      ",                                                                  //  0
    "Help  ", "Menu  ", "View  ", "Edit  ", "Copy  ", "RenMov", "Mkdir ",      //  1..7
    "Delete", "PullDn", "Quit  ", "SavSet", "PullDn", "Left  ", "Right ",      //  8..14
    "View..", "Edit..", "DirSiz", "Find  ", "Histry", "EGA Ln", "Tree  ",      // 15..21
    "ASCII ", "Hex   ", "Wrap  ", "Unwrap", "Search", "Save  ", "Save..",      // 22..28
    "Q&Save", "Memory", "Main  ", "Label ", "Rescan",                          // 29..33
};

// Label indexes.
enum : std::uint8_t {
  // Numbering runs on from Help = 1 to Rescan = 33, so a name added in the middle shifts all later
  // ones and needs its text at the same place in `labels`. PullDn and PullDn2 are separate
  // entries, 9 and 12, with the same text.
  _ = 0, Help = 1, Menu, View, Edit, Copy, RenMov, Mkdir, Delete, PullDn, Quit, SavSet, PullDn2, Left, Right,
  ViewBy, EditBy, DirSiz, Find, Histry, EgaLn, Tree, Ascii, Hex, Wrap, Unwrap, Search, Save, SaveAs, QSave,
  Memory, Main, Label, Rescan,
};

//                                                   F1    F2      F3      F4      F5      F6      F7      F8      F9      F10
constexpr std::array<std::array<std::uint8_t, 10>, key_bar_set_count> sets{{
    /*  0 */ {_, _, _, _, _, _, _, _, _, _},
    /*  1 */ {Help, Menu, View, Edit, Copy, RenMov, Mkdir, Delete, PullDn, Quit},
    /*  2 */ {_, Main, View, Edit, Copy, RenMov, Mkdir, Delete, SavSet, PullDn2},
    /*  3 */ {Left, Right, _, Label, Copy, RenMov, _, Delete, _, _},
    /*  4 */ {Left, Right, ViewBy, EditBy, Memory, DirSiz, Find, Histry, EgaLn, Tree},
    /*  5 */ {Left, Right, ViewBy, EditBy, Memory, DirSiz, Find, Histry, _, Tree},
    /*  6 */ {Help, _, _, _, _, _, _, _, _, Tree},
    /*  7 */ {Help, _, _, _, _, _, _, _, _, Quit},
    /*  8 */ {_, _, _, _, _, _, _, _, _, Quit},
    /*  9 */ {Help, _, _, Ascii, _, _, Search, _, _, Quit},
    /* 10 */ {Help, Wrap, _, Hex, _, _, Search, _, _, Quit},
    /* 11 */ {Help, Unwrap, _, Hex, _, _, Search, _, _, Quit},
    /* 12 */ {_, _, _, _, _, _, Search, _, _, _},
    /* 13 */ {Help, Save, _, Ascii, _, _, Search, _, _, Quit},
    /* 14 */ {Help, Save, _, Hex, _, _, Search, _, _, Quit},
    /* 15 */ {Help, Save, _, _, _, _, Search, _, _, Quit},
    /* 16 */ {_, SaveAs, _, _, _, _, Search, _, _, QSave},
    /* 17 */ {_, _, _, _, _, _, _, _, _, Tree},
    /* 18 */ {Help, Rescan, _, _, _, _, _, _, _, Quit},
}};

//                                                    none Shift Ctrl Alt
constexpr std::array<std::array<std::uint8_t, 4>, key_bar_context_count> contexts{{
    /*  0 panels, EGA or better   */ {1, 2, 3, 4},
    /*  1 menus, lists, dialogs   */ {7, 0, 0, 0},
    /*  2 critical error dialog   */ {8, 0, 0, 0},
    /*  3 viewer, hex             */ {9, 12, 0, 0},
    /*  4 viewer, unwrapped       */ {10, 12, 0, 0},
    /*  5 viewer, wrapped         */ {11, 12, 0, 0},
    /*  6 editor, hex             */ {13, 16, 0, 0},
    /*  7 editor, text            */ {14, 16, 0, 0},
    /*  8 dialogs that name it    */ {6, 0, 0, 17},
    /*  9 panels, no EGA          */ {1, 2, 3, 5},
    /* 10 editor, small window    */ {15, 16, 0, 0},
    /* 11 speed search            */ {1, 1, 1, 1},
    /* 12 fixed                   */ {2, 2, 2, 2},
    /* 13 fixed                   */ {4, 4, 4, 4},
    /* 14 directory tree dialog   */ {18, 0, 0, 0},
}};

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view keyBarLabel(int index) {
  if (index < 0 || index >= key_bar_label_count) return labels[0];
  return labels[static_cast<std::size_t>(index)];
}

// Set 4 with key 9 (F10) gives 21, the index of "Tree  ".
int keyBarLabelIndex(int set, int key) {
  if (set < 0 || set >= key_bar_set_count || key < 0 || key >= 10) return 0;
  return sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(key)];
}

// The modifier's enumerator value is the column, so its order must stay none, shift, ctrl, alt;
// unlike the context it isn't range-checked. Context 3 with Shift gives set 12, which labels F7
// alone.
int keyBarLabelSet(int context, KeyBarModifier modifier) {
  if (context < 0 || context >= key_bar_context_count) return 0;
  return contexts[static_cast<std::size_t>(context)][static_cast<std::size_t>(modifier)];
}

}  // namespace dk
