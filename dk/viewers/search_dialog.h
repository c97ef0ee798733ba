#pragma once
// The search dialogs the viewer and the editor share: the prompt for the
// search string, the "Searching for" box and the not-found message, each
// under the caller's title.

#include <string>
#include <string_view>

#include "dk/data/box_descriptor.h"
#include "dk/viewers/viewer_services.h"

namespace dk {

// F7: the input box for the search string, the last one in it; the edited
// text is kept. False when cancelled.
bool askSearchString(ViewerServices& services, std::string_view title);
// Shows `searching` with the quoted search string and compiles the patterns
// for the viewer's last mode; the string searched for.
std::string beginSearch(ViewerServices& services, const BoxDescriptor& searching);
void endSearch(ViewerServices& services);
// "Could not find the string" with the quoted string and " Ok ".
void reportNotFound(ViewerServices& services, std::string_view title, std::string_view needle);

}  // namespace dk
