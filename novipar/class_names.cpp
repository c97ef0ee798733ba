/*
 * Finds the names of PCI class codes in constant tables. The base class is an index into
 * classNames, whose entry leads to a list of subclasses that is searched by code. The returned
 * views point at string literals, so callers may keep them for the whole run.
 */
#include "novipar/class_names.h"

#include <array>
#include <span>

namespace novipar {
namespace {

// The code is stored with the name because the lists have gaps: the disk list goes from 0x04
// straight to 0x80, so a position could not serve as the code.
struct SubclassName {
  std::uint8_t code;
  std::string_view name;
};

constexpr SubclassName diskSubclasses[] = {
    {0x00, "SCSI"}, {0x01, "IDE"}, {0x02, "Floppy"}, {0x03, "IPI"}, {0x04, "RAID"}, {0x80, "Other"}};
constexpr SubclassName networkSubclasses[] = {
    {0x00, "Ethernet"}, {0x01, "TokenRing"}, {0x02, "FDDI"}, {0x03, "ATM"}, {0x80, "Other"}};
constexpr SubclassName displaySubclasses[] = {
    {0x00, "VGA"}, {0x01, "SuperVGA"}, {0x02, "XGA"}, {0x80, "Other"}};
constexpr SubclassName multimediaSubclasses[] = {
    {0x00, "Video"}, {0x01, "Audio"}, {0x80, "Other"}};
constexpr SubclassName memorySubclasses[] = {
    {0x00, "RAM"}, {0x01, "Flash memory"}, {0x80, "Other"}};
constexpr SubclassName bridgeSubclasses[] = {
    {0x00, "CPU/PCI"},    {0x01, "PCI/ISA"},   {0x02, "PCI/EISA"},    {0x03, "PCI/MCA"},
    {0x04, "PCI/PCI"},    {0x05, "PCI/PCMCIA"}, {0x06, "PCI/NuBus"}, {0x07, "PCI/CardBus"},
    {0x80, "Other"}};
constexpr SubclassName communicationSubclasses[] = {
    {0x00, "Serial"}, {0x01, "Parallel"}, {0x80, "Other"}};
constexpr SubclassName peripheralSubclasses[] = {
    {0x00, "PIC"}, {0x01, "DMAC"}, {0x02, "Timer"}, {0x03, "RTC"}, {0x80, "Other"}};
constexpr SubclassName inputSubclasses[] = {
    {0x00, "Keyboard"}, {0x01, "Digitizer"}, {0x02, "Mouse"}, {0x80, "Other"}};
constexpr SubclassName dockingSubclasses[] = {
    {0x00, "Generic"}, {0x80, "Other"}};
constexpr SubclassName cpuSubclasses[] = {
    {0x00, "386"}, {0x01, "486"},    {0x02, "Pentium"}, {0x03, "P6"},
    {0x10, "Alpha"}, {0x40, "Coproc"}, {0x80, "Other"}};
constexpr SubclassName serialBusSubclasses[] = {
    {0x00, "Firewire"}, {0x01, "ACCESS.bus"}, {0x02, "SSA"}, {0x03, "USB"},
    {0x04, "Fiber Channel"}, {0x80, "Other"}};

struct ClassName {
  std::string_view name;
  std::span<const SubclassName> subclasses;
};

constexpr std::array<ClassName, 13> classNames = {{
    {"Reserved", {}},
    {"Disk", diskSubclasses},
    {"Network", networkSubclasses},
    {"Display", displaySubclasses},
    {"Multimedia", multimediaSubclasses},
    {"Memory", memorySubclasses},
    {"Bridge", bridgeSubclasses},
    {"Communication", communicationSubclasses},
    {"System Peripheral", peripheralSubclasses},
    {"Input", inputSubclasses},
    {"Docking Station", dockingSubclasses},
    {"Cpu", cpuSubclasses},
    {"Serial Bus", serialBusSubclasses},
}};

constexpr std::string_view unknownName = "???";

}  // namespace

std::string_view className(std::uint8_t baseClass) {
  if (baseClass >= classNames.size()) return unknownName;
  return classNames[baseClass].name;
}

std::string_view subclassName(std::uint8_t baseClass, std::uint8_t subclass) {
  if (baseClass >= classNames.size()) return unknownName;
  for (const SubclassName& entry : classNames[baseClass].subclasses) {
    if (entry.code == subclass) return entry.name;
  }
  return unknownName;
}

}  // namespace novipar
