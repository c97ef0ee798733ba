/*
 * Replaces the overridden display calls with gMock methods, so a test states the calls it expects
 * and hands the mock to code that takes a DisplayServices. Nothing is drawn and no state is kept
 * between calls: setting the cursor position does not change what cursorPosition reports. A test
 * that needs an answer must script it with ON_CALL or EXPECT_CALL before the routine runs.
 */
#pragma once
// A display double for the tests that only check which display calls a
// screen-layer routine makes (the sim display covers the behaviour).

#include <gmock/gmock.h>

#include "dk/screen/display_services.h"

namespace dk {

class MockDisplay : public DisplayServices {
 public:
  MOCK_METHOD(ScreenStatus, enterScreen, (), (override));
  MOCK_METHOD(void, leaveScreen, (), (override));
  MOCK_METHOD(void, showCells, (const CellBuffer&, Rect), (override));
  MOCK_METHOD(void, writeDirect, (int, int, Cell), (override));
  MOCK_METHOD(void, clearDirect, (std::uint8_t), (override));
  MOCK_METHOD(void, teletype, (std::string_view), (override));
  MOCK_METHOD(void, captureUserScreen, (CellBuffer&), (override));
  MOCK_METHOD(std::uint8_t, videoMode, (), (override));
  MOCK_METHOD(void, setVideoMode, (std::uint8_t), (override));
  MOCK_METHOD(bool, hasEga, (), (override));
  MOCK_METHOD(int, biosRows, (), (override));
  MOCK_METHOD(int, characterHeight, (), (override));
  MOCK_METHOD(void, setSmallFont, (bool), (override));
  MOCK_METHOD(bool, consumeResize, (), (override));
  MOCK_METHOD(void, setCursorPosition, (int, int), (override));
  // Without an action the two references are left as the caller had them, so a test whose routine
  // reads the position back must set both.
  MOCK_METHOD(void, cursorPosition, (int&, int&), (override));
  MOCK_METHOD(void, setCursorShape, (std::uint16_t), (override));
  MOCK_METHOD(std::uint16_t, cursorShape, (), (override));
  MOCK_METHOD(void, beep, (), (override));
  // Unscripted, gMock returns an empty optional, which reads as no key waiting.
  MOCK_METHOD(std::optional<KeyWord>, peekKey, (), (override));
  MOCK_METHOD(std::optional<KeyWord>, takeKey, (), (override));
  MOCK_METHOD(std::uint8_t, shiftState, (), (override));
  MOCK_METHOD(std::uint32_t, tickCount, (), (override));
  MOCK_METHOD(void, idleStep, (), (override));
  MOCK_METHOD(bool, resetMouse, (bool), (override));
  MOCK_METHOD(void, showPointer, (), (override));
  MOCK_METHOD(void, hidePointer, (), (override));
  MOCK_METHOD(MouseState, mouseState, (), (override));
  MOCK_METHOD(void, setMousePosition, (int, int), (override));
  MOCK_METHOD(void, setVerticalRange, (int, int), (override));
  MOCK_METHOD(void, setPointerMasks, (std::uint16_t, std::uint16_t), (override));
};

}  // namespace dk
