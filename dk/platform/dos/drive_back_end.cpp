#include "dk/platform/dos/drive_back_end.h"

namespace dk {

bool DriveBackEnd::sameDirectory(const ResolvedPath& a, const ResolvedPath& b) {
  return a.drive == b.drive && a.components == b.components;
}

}  // namespace dk
