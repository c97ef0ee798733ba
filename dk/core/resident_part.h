#pragma once
// The resident part's tracking of programs that stay resident while
// commands run from DK (option 270). On a DOS machine it hooks the
// operating system entry: a program start takes a snapshot of the interrupt
// vectors and the program's name; a terminate-and-stay-resident appends a
// TSR record behind the memory the program keeps (at most 18 records; the
// 19th program beeps, its hooks are undone and it simply ends); a free of a
// prefix block drops its record. Releasing a record puts back the vectors it
// lists and frees the program's memory. Where programs are processes (the
// host), each process group the commands left running is recorded after the
// command set, and releasing ends it. When DK ends every record is
// released, the most recent first.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dk/core/os_services.h"
#include "dk/core/program_state.h"
#include "dk/core/resident_processes.h"
#include "dk/core/tsr_record.h"

namespace dk {

// Where the save area lies in the resident block (the installation check
// hands out offsets into it).
namespace resident_layout {
inline constexpr std::uint16_t save_area = 1988;
inline constexpr std::uint16_t dos_entry_handler = 0x0180;
inline constexpr std::uint16_t tsr_entry_handler = 0x01C0;
}  // namespace resident_layout

inline constexpr std::uint8_t dos_entry_vector = 0x21;
inline constexpr std::uint8_t tsr_entry_vector = 0x27;
inline constexpr std::uint8_t terminate_address_vector = 0x22;  // never recorded
// Paragraphs a program's block grows by before its record is written.
inline constexpr std::uint16_t tsr_record_room = 82;
// The installation check: CX = "DK", DX = "OM" (first letter high).
inline constexpr std::uint16_t installation_cx = 0x444B;
inline constexpr std::uint16_t installation_dx = 0x4F4D;
inline constexpr std::uint16_t installation_ax = 0x2700;

// A tracked process group (the host form of a TSR record).
struct TrackedGroup {
  int group = 0;
  std::array<char, 12> name{};
  [[nodiscard]] std::string nameText() const;
};

// A DOS TSR record and where it is.
struct TrackedRecord {
  std::uint16_t segment = 0;
  TsrRecord record;
};

class ResidentPart final : public SystemCallHook {
 public:
  ResidentPart(OsServices& os, ResidentState& state) : os_(os), state_(state) {}
  ResidentPart(const ResidentPart&) = delete;
  ResidentPart& operator=(const ResidentPart&) = delete;

  // The host's processes; without them only the DOS form is tracked.
  void setProcesses(ResidentProcesses* processes) { processes_ = processes; }
  [[nodiscard]] ResidentProcesses* processes() const { return processes_; }
  // The BIOS beep of the 19th program.
  void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  // Start-up: the hooks on the operating system entry and the terminate-
  // and-stay-resident entry (the previous vectors saved), and on the host
  // the tracking of processes.
  void install();
  [[nodiscard]] bool installed() const { return state_.hooks_installed; }
  // The exit path: every record released, the most recent first, and the
  // two vectors put back when they were hooked.
  void releaseAllAndRemove();

  // The DOS records, oldest first (only valid ones are ever kept).
  [[nodiscard]] std::vector<TrackedRecord> records() const;
  // The release routine: the vectors of the record at `segment` put back,
  // the program's memory freed. A record whose checksum does not match
  // restores and frees nothing; it is dropped. False then.
  bool release(std::uint16_t segment);
  // Releases the records at `marked` from the most recent to the oldest. A
  // marked program one of whose vectors a later program that stays has
  // changed too stays as well.
  void releaseMarked(std::span<const std::uint16_t> marked);

  // After a command set (host): the process groups left running become
  // records; `excluded` are DK's own processes (the persistent interpreter).
  // Groups beyond the 18th beep and are ended. Records of groups that are
  // gone are dropped.
  void trackProcessGroups(std::span<const int> excluded);
  [[nodiscard]] const std::vector<TrackedGroup>& groups() const { return groups_; }
  // Ends a tracked group; the record goes unless DK may not signal it.
  GroupEnd releaseGroup(int group);
  // Ends the marked groups, the most recent first.
  void releaseMarkedGroups(std::span<const int> marked);

  // --- SystemCallHook ------------------------------------------------------
  void programStarting(std::string_view program) override;
  std::uint16_t stayingResident(std::uint16_t programSegment, std::uint16_t paragraphs) override;
  void freeingMemory(std::uint16_t segment) override;
  std::optional<Answer> setDateCall(std::uint16_t cx, std::uint16_t dx, std::uint8_t al) override;

 private:
  void dropRecord(std::size_t index);
  void dropRecordsOf(std::uint16_t prefix);
  void restoreSnapshot();
  void beep() {
    if (beep_) beep_();
  }

  OsServices& os_;
  ResidentState& state_;
  ResidentProcesses* processes_ = nullptr;
  std::function<void()> beep_;
  std::vector<TrackedGroup> groups_;  // oldest first
};

}  // namespace dk
