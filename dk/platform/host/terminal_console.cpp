/*
 * Asks the Linux console for the held keys and the keyboard lights and joins them into one BIOS
 * shift byte.
 */
#include "dk/platform/host/terminal_console.h"

#include <linux/kd.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>

#include "dk/screen/display_services.h"

namespace dk {

std::uint8_t biosShiftFromConsole(std::uint8_t kernel_shift, std::uint8_t lights) {
  std::uint8_t state = 0;
  // Right Shift is reported only when 20h is set without 10h; both keys held, or no side known,
  // count as left.
  if (kernel_shift & 0x01) state |= (kernel_shift & 0x30) == 0x20 ? shift::right_shift : shift::left_shift;
  if (kernel_shift & 0x04) state |= shift::ctrl;
  if (kernel_shift & 0x08) state |= shift::alt;
  if (lights & LED_SCR) state |= shift::scroll_lock;
  if (lights & LED_NUM) state |= shift::num_lock;
  if (lights & LED_CAP) state |= shift::caps_lock;
  return state;
}

std::optional<std::uint8_t> consoleShiftState(int fd) {
  // The same byte carries the subcode in and the shift state out.
  char request = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &request) != 0) return std::nullopt;
  char lights = 0;
  // Without the lights only the lock states are lost; the held keys still count.
  if (ioctl(fd, KDGKBLED, &lights) != 0) lights = 0;
  return biosShiftFromConsole(static_cast<std::uint8_t>(request), static_cast<std::uint8_t>(lights));
}

}  // namespace dk
