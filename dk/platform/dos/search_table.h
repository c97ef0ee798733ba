#pragma once
// Searches in progress for find first / find next. A search is the list of
// records it will return, taken when it starts; the caller's record carries
// the search number and the position in its reserved bytes, as DOS keeps its
// search state in the caller's area. Several searches can be open at once
// (a recursive directory walk); an abandoned one is dropped when many newer
// ones exist.

#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "dk/core/dos_types.h"

namespace dk {

class SearchTable {
 public:
  static constexpr std::size_t max_open = 256;

  // Starts a search over `found` and fills `record` with its first entry;
  // `end` (error 18 unless the listing broke off) when there is none or no more.
  DosError start(std::vector<FindRecord> found, FindRecord& record, DosError end = dos_error::no_more_files) {
    if (found.empty()) return end;
    std::uint32_t number = ++last_number_;
    searches_.push_back({number, std::move(found), end});
    if (searches_.size() > max_open) searches_.pop_front();
    store(record, number, 0);
    return next(record);
  }

  DosError next(FindRecord& record) {
    std::uint32_t number = 0, position = 0;
    std::memcpy(&number, record.reserved.data() + 1, 4);
    std::memcpy(&position, record.reserved.data() + 5, 4);
    for (auto it = searches_.begin(); it != searches_.end(); ++it) {
      if (it->number != number) continue;
      if (position >= it->found.size()) {
        DosError end = it->end;
        searches_.erase(it);
        return end;
      }
      auto reserved = record.reserved;
      record = it->found[position];
      record.reserved = reserved;
      store(record, number, position + 1);
      if (position + 1 == it->found.size() && it->end == dos_error::no_more_files) searches_.erase(it);
      return dos_error::none;
    }
    return dos_error::no_more_files;
  }

 private:
  struct Search {
    std::uint32_t number;
    std::vector<FindRecord> found;
    DosError end;
  };

  static void store(FindRecord& record, std::uint32_t number, std::uint32_t position) {
    record.reserved[0] = 'S';
    std::memcpy(record.reserved.data() + 1, &number, 4);
    std::memcpy(record.reserved.data() + 5, &position, 4);
  }

  std::deque<Search> searches_;
  std::uint32_t last_number_ = 0;
};

}  // namespace dk
