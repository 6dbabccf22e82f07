// Expected screen rows for the golden tests, written as text and marks, and
// the cell-by-cell comparison against a screen model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "c64/screen.h"

namespace namequilt::list {

// One expected row. `text` shows plain cells: a blank, `"`, digits and
// punctuation as screen codes $20-$3F, capital letters as $01-$1A; each `~`
// takes the next screen code of `codes`. `marks` gives each cell's look from
// column 0 on: '.' light blue, 'R' light blue reversed, 'g' green, 'G' green
// reversed; columns past its end are '.'.
struct ExpectedRow {
  std::size_t row;
  std::string text;
  std::string marks;
  std::vector<std::uint8_t> codes = {};
};

inline std::uint8_t plain_screen_code(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A' + 1);
  EXPECT_TRUE(c >= 0x20 && c <= 0x3F) << "no plain screen code for " << c;
  return static_cast<std::uint8_t>(c);
}

inline ScreenRow expected_cells(const ExpectedRow& expected) {
  ScreenRow cells{};
  std::size_t next_code = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const char c = i < expected.text.size() ? expected.text[i] : ' ';
    const char mark = i < expected.marks.size() ? expected.marks[i] : '.';
    std::uint8_t code = 0x20;
    if (c == '~') {
      EXPECT_LT(next_code, expected.codes.size()) << "too few codes for row " << expected.row;
      code = next_code < expected.codes.size() ? expected.codes[next_code++] : 0;
    } else {
      code = plain_screen_code(c);
    }
    const bool green = mark == 'g' || mark == 'G';
    cells[i] =
        ScreenCell{code, mark == 'R' || mark == 'G', green ? Colour::Green : Colour::LightBlue};
  }
  return cells;
}

// A row as readable text: letters, digits and punctuation as themselves,
// screen code 0 as '@', every other screen code as '~'; trailing blanks are
// left out.
inline std::string screen_row_text(const ScreenRow& row) {
  std::string text;
  for (const ScreenCell& cell : row) {
    const int code = cell.screen_code;
    if (code == 0) {
      text += '@';
    } else if (code <= 0x1A) {
      text += static_cast<char>('A' + code - 1);
    } else if (code >= 0x20 && code <= 0x3F) {
      text += static_cast<char>(code);
    } else {
      text += '~';
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline std::string describe(const ScreenCell& cell) {
  char text[32];
  std::snprintf(text, sizeof text, "$%02X%s colour %d", unsigned{cell.screen_code},
                cell.reverse ? " reversed" : "", static_cast<int>(cell.colour));
  return text;
}

inline void expect_rows(const Screen& screen, const std::vector<ExpectedRow>& rows) {
  for (const ExpectedRow& expected : rows) {
    SCOPED_TRACE("row " + std::to_string(expected.row));
    ASSERT_LT(expected.row, screen.rows.size());
    const ScreenRow cells = expected_cells(expected);
    for (std::size_t column = 0; column < cells.size(); ++column) {
      EXPECT_EQ(describe(screen.rows[expected.row][column]), describe(cells[column]))
          << "column " << column;
    }
  }
}

}  // namespace namequilt::list
