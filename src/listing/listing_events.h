// What the drive, BASIC's LIST and the screen editor do with the bytes of a
// directory as they run, each happening attributed to the byte that caused it.
// The explanations of a listing are read from these, so they cannot disagree
// with the listing itself.
#pragma once

#include <cstdint>

#include "c64/screen.h"

namespace namequilt::list {

enum class Happening : std::uint8_t {
  // The drive (getnam): a $22 in the name is the closing quote; an $A0 in the
  // name is replaced by it; bytes after it lose bit 7.
  ClosingQuote,
  PaddingQuote,
  BitSevenCleared,
  // BASIC: a $00 ends the line (LINKPRG); LIST expands a token outside its
  // quote flag, and token $CC stops it with ?SYNTAX  ERROR.
  LineEnd,
  Keyword,
  SyntaxError,
  // The screen editor, outside quote mode.
  Return,
  Colour,
  ReverseOn,
  ReverseOff,
  CursorDown,
  CursorUp,
  CursorRight,
  CursorLeft,
  Home,
  Clear,
  Delete,
  DeleteBack,  // DEL at the start of a logical line: back to the line above
  Insert,
  CaseSwitch,
  NoEffect,   // a control code that acts on nothing, and takes no cell
  Overwrite,  // a glyph put on a cell another byte had put there
};

struct ListingEvent {
  Happening what;
  std::uint32_t source;     // the program offset of the byte that caused it
  std::uint8_t code;        // the byte as the drive, LIST or the editor got it
  std::uint8_t result = 0;  // BitSevenCleared: the byte sent instead
  // The cursor afterwards, for the editor's happenings; -1 for the others.
  int row = -1;
  int column = -1;
  std::uint32_t covered = kNoSource;  // Overwrite: the source of the cell written over
};

}  // namespace namequilt::list
