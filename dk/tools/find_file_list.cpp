/*
 * Builds the lines of the find-file result list and reads them back. Each record is plain text of
 * fixed width and its kind is not stored: text in the first column makes a header, all spaces a
 * separator, anything else a file. FoundList packs the records one after another into a buffer it
 * is given. To learn which directory a file line belongs to, targetOf walks up to the nearest
 * header, so a header must be added before its files.
 */
#include "dk/tools/find_file_list.h"

#include <algorithm>
#include <cstring>

#include "dk/panels/number_format.h"

namespace dk {

namespace {

FoundRecord blankRecord() {
  FoundRecord record;
  record.text.fill(' ');
  return record;
}

// Text that would run past the end of the record is cut off.
void put(FoundRecord& record, std::size_t column, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && column + i < record.text.size(); ++i) record.text[column + i] = text[i];
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string trimmed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

FoundRecord::Kind FoundRecord::kind() const {
  // This works only as long as file records leave the first column blank.
  if (text[0] != ' ') return Kind::header;
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; }) ? Kind::separator : Kind::file;
}

std::string FoundRecord::subject() const {
  switch (kind()) {
    case Kind::separator: return {};
    case Kind::header: {
      std::string_view path = line();
      while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
      return std::string(path);
    }
    case Kind::file: {
      // The name ends at the first space; when there is none, find gives npos and the min takes
      // the whole rest.
      std::string_view rest = line().substr(found_column::name);
      return trimmed(rest.substr(0, std::min(rest.find(' '), rest.size())));
    }
  }
  return {};
}

FoundRecord separatorRecord() { return blankRecord(); }

// The path must not be empty: a blank record would read as a separator.
FoundRecord headerRecord(std::string_view path) {
  FoundRecord record = blankRecord();
  std::string shown(path.substr(0, found_record_size));
  std::transform(shown.begin(), shown.end(), shown.begin(), upper);
  put(record, 0, shown);
  return record;
}

FoundRecord fileRecord(const FindRecord& found, const CountryInfo& country) {
  FoundRecord record = blankRecord();
  // The length is bounded, so a name that fills its array without a closing zero is read
  // correctly.
  std::string name(found.name.data(), ::strnlen(found.name.data(), found.name.size()));
  const bool directory = (found.attribute & attribute::directory) != 0;
  if (!directory) std::transform(name.begin(), name.end(), name.begin(), lower);
  put(record, found_column::name, name);
  if (directory) {
    put(record, found_column::sub_dir, "SUB-DIR");
  } else {
    std::string size = formatNumber(found.size, NumberFormat{true, false}, country);
    // Sizes are right-aligned in 13 columns: 9 characters start at size + 4, and a longer text
    // keeps its last 13.
    if (size.size() > 13) size = size.substr(size.size() - 13);
    put(record, found_column::size + 13 - size.size(), size);
  }
  const char letters[4] = {(found.attribute & attribute::archive) ? 'A' : '.',
                           (found.attribute & attribute::system) ? 'S' : '.',
                           (found.attribute & attribute::hidden) ? 'H' : '.',
                           (found.attribute & attribute::read_only) ? 'R' : '.'};
  // The array has no closing zero, so the length is given. Archive and read-only together show as
  // "A..R".
  put(record, found_column::attributes, std::string_view(letters, 4));
  put(record, found_column::date, formatDate(found.date, country));
  put(record, found_column::time, formatTime(found.time, country));
  return record;
}

// One record less than fits, so even a full list leaves freeBytes at least one record long. A
// buffer too small for one record gives 0 instead of wrapping around.
std::size_t FoundList::capacity() const {
  const std::size_t records = buffer_.size() / found_record_size;
  return records == 0 ? 0 : records - 1;
}

// The index is not checked here; callers keep it below the count.
FoundRecord FoundList::at(std::size_t index) const {
  FoundRecord record;
  std::memcpy(record.text.data(), buffer_.data() + index * found_record_size, found_record_size);
  return record;
}

bool FoundList::add(const FoundRecord& record) {
  if (count_ >= capacity()) return false;
  std::memcpy(buffer_.data() + count_ * found_record_size, record.text.data(), found_record_size);
  ++count_;
  return true;
}

// The start moves with each add, so a span taken earlier overlaps records added later.
std::span<std::uint8_t> FoundList::freeBytes() const { return buffer_.subspan(count_ * found_record_size); }

FoundList::Target FoundList::targetOf(std::size_t index) const {
  Target target;
  if (index >= count_) return target;
  FoundRecord record = at(index);
  if (record.kind() == FoundRecord::Kind::separator) {
    if (index + 1 >= count_) return target;
    record = at(++index);  // the header below it
  }
  // The name must be taken before the walk up, which overwrites record. With a header at 0 and
  // files at 1 and 2, index 2 gives the second file's name and the path from record 0.
  if (record.kind() == FoundRecord::Kind::file) target.file = record.subject();
  while (record.kind() != FoundRecord::Kind::header && index > 0) record = at(--index);
  if (record.kind() == FoundRecord::Kind::header) target.directory = record.subject();
  return target;
}

}  // namespace dk
