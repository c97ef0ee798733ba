/*
 * Asks for the search string, shows the progress box and reports a failed search. The string is
 * kept in the carry-over block, where askSearchString stores it and beginSearch picks it up. Each
 * beginSearch needs an endSearch, which closes the box again.
 */
#include "dk/viewers/search_dialog.h"

#include <algorithm>
#include <array>

#include "dk/data/viewer_texts.h"
#include "dk/screen/markup.h"
#include "dk/screen/message_box.h"

namespace dk {

bool askSearchString(ViewerServices& services, std::string_view title) {
  CarryOverBlock& carry = services.state.carryOver();
  // One character longer than the input limit, so that a zero still ends the longest string when
  // it is read back below.
  std::array<char, search_string_maximum + 1> text{};
  const std::string_view current = searchString(carry);
  std::copy(current.begin(), current.end(), text.begin());
  if (inputBox(services.dialogs, title, viewer_texts::search_prompt, text, search_string_maximum, 0) != 0)
    return false;
  storeSearchString(carry, std::string_view(text.data()));
  return true;
}

std::string beginSearch(ViewerServices& services, const BoxDescriptor& searching) {
  std::string needle(searchString(services.state.carryOver()));
  Boxes& boxes = services.dialogs.boxes();
  // The box quotes this argument, so it must be set before the box is shown.
  boxes.setArgument(1, prepareArgument(needle, 0, viewer_texts::name_maximum));
  boxes.clearOnceFlag();
  (void)boxes.showBoxOnce(searching, 40, 7);
  compileSearchPattern(services.search, needle, services.state.transient.upper_case);
  return needle;
}

void endSearch(ViewerServices& services) { services.dialogs.boxes().closeBox(SaveAreaId::progress); }

void reportNotFound(ViewerServices& services, std::string_view title, std::string_view needle) {
  services.dialogs.boxes().setArgument(1, prepareArgument(needle, 0, viewer_texts::name_maximum));
  const std::array<BoxLine, 2> lines{viewer_texts::not_found, viewer_texts::quoted_argument};
  BoxTexts texts;
  texts.title = title;
  texts.lines = lines;
  texts.error = true;
  (void)messageBox(services.dialogs, texts);
}

}  // namespace dk
