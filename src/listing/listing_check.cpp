#include "listing/listing_check.h"

#include <algorithm>
#include <cstdio>

#include "art/typed_text.h"
#include "c64/petscii.h"
#include "c64/typed_characters.h"
#include "listing/directory_listing.h"
#include "listing/screen_editor.h"

namespace namequilt::list {
namespace {

constexpr std::array<const char*, 16> kColourNames{
    "black", "white",       "red",        "cyan",       "purple",    "green",
    "blue",  "yellow",      "orange",     "brown",      "light red", "dark grey",
    "grey",  "light green", "light blue", "light grey",
};

constexpr std::uint8_t kLowerUpperSwitch = 0x0E;

struct Position {
  int row = -1;
  int column = -1;
  bool found() const { return row >= 0; }
  bool operator==(const Position&) const = default;
};

// The traced listing with what both readings look up: where each source's
// first cell is, and each entry's events in the order of its bytes.
struct Reading {
  TracedListing traced;
  std::vector<Position> cell_of_source;
  std::vector<std::vector<const ListingEvent*>> events_of_entry;

  const ProgramTrace& trace() const { return traced.trace; }
  const Screen& screen() const { return traced.listing.screen; }
  ByteOrigin origin(std::uint32_t source) const {
    return source < trace().origins.size() ? trace().origins[source] : ByteOrigin{};
  }
  // The offset of name byte `column` (from 0) of entry `entry`.
  std::uint32_t name_source(std::size_t entry, int column) const {
    return static_cast<std::uint32_t>(trace().opening_quotes[entry] + 1 +
                                      static_cast<std::size_t>(column));
  }
  Position cell_of(std::uint32_t source) const {
    return source < cell_of_source.size() ? cell_of_source[source] : Position{};
  }
  std::uint8_t name_byte(std::size_t entry, int column) const {
    return trace().listed.entries[entry][kEntryNameOffset + static_cast<std::size_t>(column)];
  }
};

Reading read_listing(const DiskImage& image, CharacterSet set) {
  Reading reading{trace_directory(image, set), {}, {}};
  const ProgramTrace& trace = reading.trace();
  reading.cell_of_source.assign(trace.origins.size(), Position{});
  const Screen& screen = reading.screen();
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    for (std::size_t c = 0; c < screen.rows[r].size(); ++c) {
      const std::uint32_t source = screen.rows[r][c].source;
      if (source >= reading.cell_of_source.size() || reading.cell_of_source[source].found()) {
        continue;
      }
      reading.cell_of_source[source] = {static_cast<int>(r), static_cast<int>(c)};
    }
  }
  reading.events_of_entry.resize(trace.listed.entries.size());
  for (const ListingEvent& event : trace.events) {
    const ByteOrigin origin = reading.origin(event.source);
    if (origin.entry < 0) continue;
    reading.events_of_entry[static_cast<std::size_t>(origin.entry)].push_back(&event);
  }
  // The drive's events come first, then the editor's; by byte, each byte's
  // own in the order they happened.
  for (auto& events : reading.events_of_entry) {
    std::stable_sort(
        events.begin(), events.end(),
        [](const ListingEvent* a, const ListingEvent* b) { return a->source < b->source; });
  }
  return reading;
}

std::string hex(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "$%02X", unsigned{byte});
  return text;
}

// The codes the editor acts on outside quote mode: $00-$1F and $80-$9F.
bool is_control_code(std::uint8_t code) {
  constexpr std::uint8_t kControlRange = 0x20;
  return (code & 0x7F) < kControlRange;
}

bool is_editor_happening(Happening what) {
  return what != Happening::ClosingQuote && what != Happening::PaddingQuote &&
         what != Happening::BitSevenCleared && what != Happening::LineEnd &&
         what != Happening::Keyword && what != Happening::SyntaxError;
}

// Happenings after which the name's later characters are no longer where
// they were drawn.
bool displaces(Happening what) {
  return what != Happening::ClosingQuote && what != Happening::PaddingQuote &&
         what != Happening::BitSevenCleared && what != Happening::Overwrite;
}

// "the $1C at column 11", naming the byte as the name holds it, and the byte
// it arrived as when the drive cleared its bit 7.
std::string subject(const char* article, std::uint8_t name_byte, int column, std::uint8_t code) {
  std::string text = article;
  text += name_byte == kQuote ? " \"" : std::string(" ") + hex(name_byte);
  text += std::string(" at column ") + std::to_string(column);
  if (code != name_byte)
    text += std::string(" (sent as ") + hex(code) + " after the closing quote)";
  return text;
}

std::string keyword_name(std::uint8_t token) {
  std::string name;
  for (const std::uint8_t c : keyword_text(token)) name += static_cast<char>(c);
  return name;
}

// The one table of causes: what the machine does with a byte, in its terms.
std::string action_text(const ListingEvent& event) {
  switch (event.what) {
    case Happening::ClosingQuote:
      return "closes the name; the drive clears bit 7 of the bytes after it";
    case Happening::PaddingQuote:
      return "ends the name: the drive shows the closing quote there and clears bit 7 of the "
             "bytes after it";
    case Happening::BitSevenCleared:
      return "comes after the closing quote: the drive clears its bit 7 and sends " +
             hex(event.result);
    case Happening::LineEnd:
      return "ends the BASIC line: BASIC reads the bytes after it as a line of its own, the "
             "first four as its link and line number";
    case Happening::Keyword:
      return "is outside quotes, where LIST shows it as the keyword " + keyword_name(event.code);
    case Happening::SyntaxError:
      return "is outside quotes, where LIST stops with ?SYNTAX  ERROR";
    case Happening::Return:
      return "ends the line on the screen";
    case Happening::Colour: {
      const auto colour = colour_of_code(event.code);
      const char* name = colour ? kColourNames[static_cast<std::size_t>(*colour)] : "";
      return std::string("sets the colour to ") + name + " and takes no cell; " + name +
             " carries into the rows below";
    }
    case Happening::ReverseOn:
      return "turns reverse on and takes no cell";
    case Happening::ReverseOff:
      return "turns reverse off and takes no cell";
    case Happening::CursorDown:
      return "moves the cursor down a row";
    case Happening::CursorUp:
      return "moves the cursor up a row";
    case Happening::CursorRight:
      return "moves the cursor one cell right";
    case Happening::CursorLeft:
      return "moves the cursor one cell left";
    case Happening::Home:
      return "sends the cursor home, to the listing's first row";
    case Happening::Clear:
      return "clears the screen and sends the cursor to its first row";
    case Happening::Delete:
      return "deletes the character before it and takes no cell";
    case Happening::DeleteBack:
      return "is DEL at the start of a line: the cursor steps back to the end of the line above";
    case Happening::Insert:
      return "opens a blank at the cursor, pushing the rest of the line right, and takes no cell";
    case Happening::CaseSwitch:
      return event.code == kLowerUpperSwitch
                 ? "switches the screen to the lower/upper case set and takes no cell"
                 : "switches the screen to the upper case/graphics set and takes no cell";
    case Happening::NoEffect:
      return "is a control code that does nothing here and takes no cell";
    case Happening::Overwrite:
      return "is put over a cell that another byte put there";
  }
  return {};
}

// What the happening does to the drawn characters after the byte.
const char* consequence_text(Happening what) {
  switch (what) {
    case Happening::CursorDown:
      return ": the characters after it are printed a row lower";
    case Happening::CursorUp:
      return ": the characters after it are printed a row higher";
    case Happening::CursorRight:
      return ": its cell keeps what was under it";
    case Happening::CursorLeft:
      return ": the characters after it are printed one cell further left, over the one before";
    case Happening::Home:
    case Happening::Clear:
      return ": the characters after it are printed there";
    case Happening::Delete:
      return ": the characters after it move left into the deleted one's place";
    case Happening::DeleteBack:
      return ", and the characters after it are printed there";
    case Happening::Keyword:
      return ": its letters take the cells of the characters after it";
    case Happening::SyntaxError:
      return ": the listing ends there";
    case Happening::LineEnd:
      return "";
    default:
      return ", so the characters after it move one cell left";
  }
}

std::string article_text(const Reading& reading, const ListingEvent& event, const char* article) {
  const ByteOrigin origin = reading.origin(event.source);
  // Bytes after the name that the editor acts on: the type field's (types
  // 7 to 15 list ROM bytes such as $11 and $13) or the disk ID's.
  if (origin.name_column < 0) {
    return std::string(article) + " " + hex(event.code) +
           (origin.entry < 0 ? " of the disk's ID " : " in the type field ") + action_text(event);
  }
  const auto entry = static_cast<std::size_t>(origin.entry);
  const std::uint8_t name_byte = reading.name_byte(entry, origin.name_column);
  const std::uint8_t code = event.what == Happening::BitSevenCleared ? name_byte : event.code;
  return subject(article, name_byte, origin.name_column + 1, code) + " " + action_text(event);
}

std::string cursor_text(const ListingEvent& event) {
  if (!is_editor_happening(event.what) || event.row < 0) return "";
  return "; the cursor goes to screen row " + std::to_string(event.row + 1) + ", column " +
         std::to_string(event.column + 1);
}

// --- the check ------------------------------------------------------------

struct Cause {
  enum class Kind { Event, BitSeven, Overwrite, Gone, Unknown };
  Kind kind = Kind::Unknown;
  // Event: the happening; BitSeven: the closing quote; Overwrite and Gone:
  // what sent the cursor back over the row, if anything did.
  const ListingEvent* event = nullptr;
  std::uint32_t writer = kNoSource;  // Overwrite, Gone: the byte that wrote over the row
  std::int32_t writer_entry = -1;    // Overwrite, Gone: the entry whose line wrote
  std::uint32_t quote = kNoSource;   // Gone: the name's opening quote
  // Columns of one cause are told together; for a write over the row, the
  // line that wrote decides.
  bool operator==(const Cause& other) const {
    return kind == other.kind && event == other.event &&
           (kind != Kind::Overwrite || writer_entry == other.writer_entry);
  }
};

// The row of the art that entry `entry` took, from 1; 0 when it took none.
std::size_t art_row_of(std::span<const std::size_t> entry_rows, std::int32_t entry) {
  if (entry < 0 || static_cast<std::size_t>(entry) >= entry_rows.size()) return 0;
  return entry_rows[static_cast<std::size_t>(entry)];
}

// The line that byte `source` belongs to: an art row's, another entry's,
// the header's or the free count's.
std::string line_name(const Reading& reading, std::span<const std::size_t> entry_rows,
                      std::uint32_t source) {
  const std::int32_t entry = reading.origin(source).entry;
  if (entry < 0) {
    const auto& quotes = reading.trace().opening_quotes;
    return quotes.empty() || source < quotes.front() ? "the header line" : "the BLOCKS FREE line";
  }
  const std::size_t row = art_row_of(entry_rows, entry);
  if (row != 0) return "row " + std::to_string(row);
  return "the line of entry " + std::to_string(entry + 1);
}

// The last byte before `writer` that sent the cursor back over rows already
// printed: why a later line writes where an earlier one is.
const ListingEvent* cursor_sent_back(const Reading& reading, std::uint32_t writer) {
  const ListingEvent* last = nullptr;
  for (const ListingEvent& event : reading.trace().events) {
    if (event.source >= writer) continue;
    switch (event.what) {
      case Happening::Home:
      case Happening::Clear:
      case Happening::CursorUp:
      case Happening::CursorLeft:
      case Happening::DeleteBack:
        if (last == nullptr || event.source > last->source) last = &event;
        break;
      default:
        break;
    }
  }
  return last;
}

struct RowFacts {
  std::array<std::vector<const ListingEvent*>, kEntryNameLength> at;  // by name column
  const ListingEvent* closing = nullptr;
};

RowFacts row_facts(const Reading& reading, std::size_t entry) {
  RowFacts facts;
  for (const ListingEvent* event : reading.events_of_entry[entry]) {
    const int column = reading.origin(event->source).name_column;
    if (column < 0) continue;
    if (event->what == Happening::ClosingQuote || event->what == Happening::PaddingQuote) {
      facts.closing = event;
    }
    facts.at[static_cast<std::size_t>(column)].push_back(event);
  }
  return facts;
}

const ListingEvent* own_event(const RowFacts& facts, int column, bool (*wanted)(Happening)) {
  for (const ListingEvent* event : facts.at[static_cast<std::size_t>(column)]) {
    if (wanted(event->what)) return event;
  }
  return nullptr;
}

Cause cause_of_column(const Reading& reading, std::size_t entry, const RowFacts& facts, int k,
                      Position expected) {
  const ScreenCell& cell =
      reading.screen()
          .rows[static_cast<std::size_t>(expected.row)][static_cast<std::size_t>(expected.column)];
  const ByteOrigin shown = reading.origin(cell.source);
  // A later line's byte: that line writes over the name. (An earlier line's
  // is what was there before the name's own byte failed to arrive.)
  if (cell.source != kNoSource && shown.entry != static_cast<std::int32_t>(entry) &&
      cell.source > reading.name_source(entry, k)) {
    Cause cause{Cause::Kind::Overwrite, cursor_sent_back(reading, cell.source), cell.source};
    cause.writer_entry = shown.entry;
    return cause;
  }
  if (const ListingEvent* own = own_event(facts, k, displaces)) return {Cause::Kind::Event, own};
  if (const ListingEvent* own =
          own_event(facts, k, [](Happening what) { return what == Happening::PaddingQuote; })) {
    return {Cause::Kind::Event, own};
  }
  const bool landed = reading.cell_of(reading.name_source(entry, k)) == expected;
  if (landed && own_event(facts, k, [](Happening what) {
                  return what == Happening::BitSevenCleared;
                }) != nullptr) {
    return {Cause::Kind::BitSeven, facts.closing};
  }
  // The latest byte before it that moved the characters or changed the
  // modes; else the first after it (a DEL takes the character before it).
  for (int j = k - 1; j >= 0; --j) {
    if (const ListingEvent* event = own_event(facts, j, displaces)) {
      return {Cause::Kind::Event, event};
    }
  }
  const int writer = shown.entry == static_cast<std::int32_t>(entry) && shown.name_column >= 0
                         ? shown.name_column
                         : static_cast<int>(kEntryNameLength) - 1;
  for (int j = k + 1; j <= writer; ++j) {
    if (const ListingEvent* event = own_event(facts, j, displaces)) {
      return {Cause::Kind::Event, event};
    }
  }
  return {};
}

// ", after row 2's $93 at column 4 (...) sends the cursor home, ...".
std::string sent_back_text(const Reading& reading, std::span<const std::size_t> entry_rows,
                           const Cause& cause) {
  if (cause.event == nullptr) return "";
  const std::int32_t owner = reading.origin(cause.event->source).entry;
  const std::string article = owner == cause.writer_entry
                                  ? "its"
                                  : line_name(reading, entry_rows, cause.event->source) + "'s";
  return ", after " + article_text(reading, *cause.event, article.c_str());
}

// "column 4", "columns 4-7" or "columns 4-7 and 9", from columns counted from 1.
std::string columns_text(std::span<const int> columns) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < columns.size();) {
    std::size_t j = i;
    while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1) ++j;
    runs.push_back(std::to_string(columns[i]) +
                   (j > i ? std::string("-") + std::to_string(columns[j]) : std::string()));
    i = j + 1;
  }
  std::string text = columns.size() == 1 ? "column " : "columns ";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) text += i + 1 == runs.size() ? " and " : ", ";
    text += runs[i];
  }
  return text;
}

std::string position_text(std::size_t row, std::span<const int> columns, bool meant) {
  std::string text = std::string("row ") + std::to_string(row);
  if (!columns.empty()) text += std::string(", ") + columns_text(columns);
  if (meant) text += " (meant)";
  return text;
}

// ": row 2's $00 at column 7 ends a BASIC line early, ...": the last $00
// before `quote` that ended a line where the drive did not, after which
// BASIC reads the lines from other bytes; empty when there is none.
std::string early_line_end_text(const Reading& reading, std::span<const std::size_t> entry_rows,
                                std::uint32_t quote) {
  // A $00 read as a line's link or number ends a line only because an
  // earlier one was read from other bytes: the cause is that earlier one.
  const auto in_text = [&](std::uint32_t source) {
    const ByteOrigin origin = reading.origin(source);
    return origin.entry >= 0 &&
           source >= reading.trace().text_starts[static_cast<std::size_t>(origin.entry)];
  };
  const ListingEvent* end = nullptr;
  for (const ListingEvent& event : reading.trace().events) {
    if (event.what == Happening::LineEnd && event.source < quote && in_text(event.source)) {
      end = &event;
    }
  }
  if (end == nullptr) return "";
  const ByteOrigin origin = reading.origin(end->source);
  const std::string line = line_name(reading, entry_rows, end->source);
  std::string text = origin.name_column >= 0 ? ": " + line + "'s $00 at column " +
                                                   std::to_string(origin.name_column + 1)
                                             : ": a $00 in the type field of " + line;
  return text + " ends a BASIC line early, and BASIC reads the lines after it from other bytes";
}

// A name whose quote is not in the column its line puts it in.
std::string shifted_text(const Reading& reading, std::span<const std::size_t> entry_rows,
                         std::size_t row, bool meant, int shown, int drawn, std::uint32_t quote) {
  return position_text(row, {}, meant) + ": the name starts in screen column " +
         std::to_string(shown + 2) + std::string(", not in column ") + std::to_string(drawn + 2) +
         " where its line puts it" + early_line_end_text(reading, entry_rows, quote);
}

std::string difference_text(const Reading& reading, std::span<const std::size_t> entry_rows,
                            std::size_t row, std::vector<int> columns, bool meant,
                            const Cause& cause) {
  // The line that writes over the row: when it is the row's own, it is said so.
  const std::string writer =
      cause.writer_entry >= 0 && art_row_of(entry_rows, cause.writer_entry) == row
          ? "its own line"
          : line_name(reading, entry_rows, cause.writer);
  const std::string at = position_text(row, columns, meant);
  switch (cause.kind) {
    case Cause::Kind::BitSeven: {
      const ByteOrigin origin = reading.origin(cause.event->source);
      return at + ": " +
             subject("the", cause.event->code, origin.name_column + 1, cause.event->code) +
             (cause.event->what == Happening::ClosingQuote ? " closes the name"
                                                           : " ends the name") +
             "; the drive clears bit 7 of the bytes after it, so the shifted characters show "
             "unshifted";
    }
    case Cause::Kind::Event: {
      const ListingEvent& event = *cause.event;
      if (event.what == Happening::Return) {
        // The return's own column holds nothing; the rest moves.
        const int own = reading.origin(event.source).name_column + 1;
        if (columns.size() == 1 && columns.front() == own) {
          return at + std::string(": ") + article_text(reading, event, "the") +
                 ", and the characters after it move to a line of their own";
        }
        if (columns.front() == own) columns.erase(columns.begin());
        return position_text(row, {}, meant) + std::string(": ") +
               article_text(reading, event, "the") + "; " + columns_text(columns) +
               " move to a line of their own";
      }
      if (event.what == Happening::PaddingQuote) {
        const ByteOrigin origin = reading.origin(event.source);
        return at + std::string(": ") +
               subject("the", event.code, origin.name_column + 1, event.code) +
               " ends the name: the drive shows the closing quote there";
      }
      return at + std::string(": ") + article_text(reading, event, "the") +
             consequence_text(event.what);
    }
    case Cause::Kind::Overwrite:
      return at + ": " + writer + " writes over them" + sent_back_text(reading, entry_rows, cause);
    case Cause::Kind::Gone: {
      std::string text = position_text(row, {}, meant) + ": the name is not on the screen";
      if (cause.writer == kNoSource) {
        return text + early_line_end_text(reading, entry_rows, cause.quote);
      }
      if (cause.event != nullptr && cause.event->what == Happening::Clear &&
          cause.event->source == cause.writer) {
        return text + ": " +
               article_text(reading, *cause.event,
                            writer == "its own line" ? "its" : (writer + "'s").c_str());
      }
      return text + ": " + writer + " writes over it" + sent_back_text(reading, entry_rows, cause);
    }
    case Cause::Kind::Unknown:
      break;
  }
  return at + ": the listing shows other characters here, and no one byte of a name is the cause";
}

// Why a name's opening quote is not on the screen: the byte that wrote over
// it, or the clear after it.
Cause cause_of_gone_row(const Reading& reading, std::size_t entry) {
  const auto quote = static_cast<std::uint32_t>(reading.trace().opening_quotes[entry]);
  const ListingEvent* found = nullptr;
  for (const ListingEvent& event : reading.trace().events) {
    if (event.what == Happening::Overwrite && event.covered == quote) found = &event;
    if (event.what == Happening::Clear && event.source > quote) found = &event;
  }
  if (found == nullptr) {
    Cause cause{Cause::Kind::Gone};
    cause.quote = quote;
    return cause;
  }
  Cause cause{Cause::Kind::Gone, found, found->source};
  cause.writer_entry = reading.origin(found->source).entry;
  if (found->what == Happening::Overwrite) cause.event = cursor_sent_back(reading, found->source);
  return cause;
}

bool same_glyph(const ScreenCell& cell, CellGlyph glyph) {
  return cell.screen_code == glyph.screen_code && cell.reverse == glyph.reverse;
}

// Where the drive closes a drawn row's quote: its first '"' or $A0.
int closing_quote_column(const DrawnRow& row) {
  for (std::size_t k = 0; k < row.bytes.size(); ++k) {
    if (row.bytes[k] == kQuote || row.bytes[k] == kPadding) return static_cast<int>(k);
  }
  return static_cast<int>(row.bytes.size());
}

// What a control code typed by its name does inside the quotes: it shows as
// its reverse glyph. A code below $80 acts after a quote; one of $80-$9F
// arrives there with bit 7 cleared, as another code.
std::string named_control_text(const std::string& name, std::uint8_t code, CharacterSet set) {
  const CellGlyph glyph = petscii_glyph(code);
  const auto plain = screencode_to_petscii(glyph.screen_code);
  const std::string shown = plain ? typed_byte(*plain, set) : "";
  char hex[8];
  std::snprintf(hex, sizeof hex, "$%02x", unsigned{code});
  std::string text = name + " (" + hex +
                     ") stands inside the name's quotes, where it shows as a "
                     "reverse " +
                     shown + " and does nothing";
  if (code < 0x80) return text + "; a \" before it makes it act";
  const auto cleared = static_cast<std::uint8_t>(code & 0x7F);
  std::snprintf(hex, sizeof hex, "$%02x", unsigned{cleared});
  std::string becomes = hex;
  for (const std::string_view other : typed_control_names()) {
    std::string typed(1, '{');  // appended: see strict_numbers.cpp
    typed += other;
    typed += '}';
    if (typed_control_code(other) == cleared) {
      becomes += " " + typed;
      break;
    }
  }
  return text + "; after a quote bit 7 is cleared and it arrives as " + becomes +
         ": no byte of a name makes " + name + " act";
}

// The drawn columns of a row: all but the padding at its end.
int drawn_length(const DrawnRow& row) {
  int length = static_cast<int>(kEntryNameLength);
  while (length > 0 && row.bytes[static_cast<std::size_t>(length - 1)] == kPadding) --length;
  return length;
}

}  // namespace

CheckReport check_drawn_rows(const DiskImage& image, std::span<const DrawnRow> rows,
                             CharacterSet drawn_set) {
  CheckReport report;
  const Reading reading = read_listing(image, drawn_set);
  const ListedEntries& listed = reading.trace().listed;
  // Which art row each listed entry took, from 1.
  std::vector<std::size_t> entry_rows(listed.entries.size(), 0);
  std::vector<std::int32_t> row_entries(rows.size(), -1);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto found = std::find(listed.slots.begin(), listed.slots.end(), rows[r].slot);
    if (found == listed.slots.end()) continue;
    const auto entry = static_cast<std::size_t>(found - listed.slots.begin());
    entry_rows[entry] = r + 1;
    row_entries[r] = static_cast<std::int32_t>(entry);
  }
  const Screen& screen = reading.screen();
  std::optional<std::size_t> colour_row;
  std::vector<bool> row_failed(rows.size(), false);
  const auto add = [&](std::size_t r, std::string text) {
    const bool meant = rows[r].check == RowCheck::Meant;
    report.differences.push_back({r + 1, meant, std::move(text), {}, -1, -1});
    if (!meant) row_failed[r] = true;
  };

  for (std::size_t r = 0; r < rows.size(); ++r) {
    const DrawnRow& row = rows[r];
    const bool meant = row.check == RowCheck::Meant;
    if (row_entries[r] < 0) {
      add(r, position_text(r + 1, {}, meant) + ": its entry is not listed");
      continue;
    }
    const auto entry = static_cast<std::size_t>(row_entries[r]);
    // The quote's byte may have been read as a line number, whose digits
    // are traced to it: only a quote shown as a quote is the name's.
    Position quote =
        reading.cell_of(static_cast<std::uint32_t>(reading.trace().opening_quotes[entry]));
    if (quote.found() &&
        screen.rows[static_cast<std::size_t>(quote.row)][static_cast<std::size_t>(quote.column)]
                .screen_code != kQuote) {
      quote = Position{};
    }
    const int length = drawn_length(row);
    if (!quote.found()) {
      if (length > 0) {
        add(r, difference_text(reading, entry_rows, r + 1, {}, meant,
                               cause_of_gone_row(reading, entry)));
      }
      continue;
    }
    // The name is drawn to stand where its line puts it: after the block
    // count, a blank and the drive's blanks before the quote.
    const auto& trace = reading.trace();
    const unsigned blocks = entry_blocks(listed.entries[entry]);
    const int quote_column = static_cast<int>(
        std::to_string(blocks).size() + 1 + trace.opening_quotes[entry] - trace.text_starts[entry]);
    if (length > 0 && quote.column != quote_column) {
      add(r, shifted_text(reading, entry_rows, r + 1, meant, quote.column, quote_column,
                          trace.opening_quotes[entry]));
      continue;
    }
    const RowFacts facts = row_facts(reading, entry);
    // The differing columns by cause, in the order the causes first appear.
    std::vector<std::pair<Cause, std::vector<int>>> groups;
    for (int k = 0; k < length; ++k) {
      const Position expected{quote.row, quote.column + 1 + k};
      const ScreenCell& cell = screen.rows[static_cast<std::size_t>(expected.row)]
                                          [static_cast<std::size_t>(expected.column)];
      const std::uint8_t byte = row.bytes[static_cast<std::size_t>(k)];
      const CellGlyph drawn = petscii_glyph(byte);
      const bool visible = drawn.screen_code != kBlankScreenCode || drawn.reverse;
      if (row.colours && !colour_row && visible &&
          cell.colour != (*row.colours)[static_cast<std::size_t>(k)]) {
        colour_row = r + 1;
      }
      if (same_glyph(cell, drawn)) continue;
      const Cause cause = cause_of_column(reading, entry, facts, k, expected);
      const auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == cause; });
      if (group != groups.end()) {
        group->second.push_back(k + 1);
      } else {
        groups.push_back({cause, {k + 1}});
      }
    }
    for (const auto& [cause, columns] : groups) {
      add(r, difference_text(reading, entry_rows, r + 1, columns, meant, cause));
      RowDifference& added = report.differences.back();
      added.columns = columns;
      added.screen_row = quote.row;
      added.screen_column = quote.column + 1;
    }
    // The row shows as drawn, but a code typed by its name was likely meant
    // to act: said as a note, unless the row's codes are meant.
    for (const auto& [column, name] : row.named_controls) {
      if (meant || column >= static_cast<std::size_t>(closing_quote_column(row))) continue;
      const std::uint8_t code = row.bytes[column];
      if (!quote_mode_reverses(code)) continue;
      const int columns[] = {static_cast<int>(column) + 1};
      report.notes.push_back(position_text(r + 1, columns, false) + ": " +
                             named_control_text(name, code, drawn_set));
    }
  }

  // The character set is the screen's, not a row's: a switch anywhere shows
  // every row in the other set. The row that switches says so; every other
  // row names it.
  if (screen.character_set != drawn_set) {
    const ListingEvent* last = nullptr;
    for (const ListingEvent& event : reading.trace().events) {
      if (event.what == Happening::CaseSwitch) last = &event;
    }
    const ByteOrigin origin = last != nullptr ? reading.origin(last->source) : ByteOrigin{};
    const std::size_t switching_row =
        origin.name_column >= 0 ? art_row_of(entry_rows, origin.entry) : 0;
    const char* set_name = screen.character_set == CharacterSet::LowerUpper
                               ? "the lower/upper case set"
                               : "the upper case/graphics set";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (row_entries[r] < 0) continue;
      std::string text = position_text(r + 1, {}, rows[r].check == RowCheck::Meant) + ": ";
      if (origin.name_column < 0) {
        add(r, text + "the screen shows " + set_name + ", not the set the art was drawn in");
        continue;
      } else {
        const std::uint8_t name_byte =
            reading.name_byte(static_cast<std::size_t>(origin.entry), origin.name_column);
        const std::string article =
            switching_row == r + 1 ? "the" : line_name(reading, entry_rows, last->source) + "'s";
        text += subject(article.c_str(), name_byte, origin.name_column + 1, last->code) +
                " switches the screen to " + set_name;
        text += switching_row == r + 1 ? ": every row shows in it" : ": this row shows in it";
      }
      add(r, text + ", not in the set the art was drawn in");
    }
  }
  std::stable_sort(report.differences.begin(), report.differences.end(),
                   [](const RowDifference& a, const RowDifference& b) { return a.row < b.row; });
  report.failed_rows =
      static_cast<std::size_t>(std::count(row_failed.begin(), row_failed.end(), true));
  if (colour_row) {
    report.notes.push_back("the listing shows other colours than drawn, first in row " +
                           std::to_string(*colour_row) +
                           ": a name cannot carry a colour per cell, so colours are not compared");
  }
  return report;
}

Explanation explain_listing(const DiskImage& image, CharacterSet set) {
  const Reading reading = read_listing(image, set);
  const ListedEntries& listed = reading.trace().listed;
  Explanation explanation;
  explanation.bad_link = reading.traced.listing.bad_link;
  std::string& text = explanation.text;
  // The drive fails before it lists a name: where, and why.
  if (explanation.bad_link && is_read_failure(*explanation.bad_link)) {
    text = "no entry is listed: " + bad_chain_link_message(*explanation.bad_link);
    return explanation;
  }
  for (std::size_t n = 0; n < listed.entries.size(); ++n) {
    text += std::string("entry ") + std::to_string(n + 1) + ":";
    for (int k = 0; k < static_cast<int>(kEntryNameLength); ++k) {
      text += ' ';
      text += hex(reading.name_byte(n, k));
    }
    text += '\n';
    const RowFacts facts = row_facts(reading, n);
    const int closing = facts.closing != nullptr ? reading.origin(facts.closing->source).name_column
                                                 : static_cast<int>(kEntryNameLength);
    // The padding at the name's end is how every short name ends.
    int padding = static_cast<int>(kEntryNameLength);
    while (padding > 0 && reading.name_byte(n, padding - 1) == kPadding) --padding;
    // Bytes written over another line's characters, in runs by that line.
    std::vector<int> over_columns;
    std::int32_t over_line = -2;
    const auto end_run = [&] {
      if (over_columns.empty()) return;
      text += std::string("  ") + columns_text(over_columns) + ": printed over characters of " +
              (over_line < 0 ? std::string("the header line")
                             : std::string("the line of entry ") + std::to_string(over_line + 1)) +
              "\n";
      over_columns.clear();
    };
    for (int k = 0; k < padding; ++k) {
      const std::string column = std::string("  column ") + std::to_string(k + 1) + ": ";
      const auto& events = facts.at[static_cast<std::size_t>(k)];
      const bool acted = std::any_of(events.begin(), events.end(),
                                     [](const ListingEvent* e) { return displaces(e->what); });
      std::optional<std::int32_t> covered_line;
      for (const ListingEvent* event : events) {
        if (event->what == Happening::Overwrite) {
          const ByteOrigin covered = reading.origin(event->covered);
          if (covered.entry != static_cast<std::int32_t>(n) && !covered_line) {
            covered_line = covered.entry;
          }
          continue;
        }
        // A byte the drive changed and the editor then acted on is told once,
        // as the editor got it.
        if (event->what == Happening::BitSevenCleared && acted) continue;
        end_run();
        text += column + article_text(reading, *event, "the") + cursor_text(*event) + "\n";
      }
      if (covered_line) {
        if (*covered_line != over_line) end_run();
        over_line = *covered_line;
        over_columns.push_back(k + 1);
      } else {
        end_run();
      }
      const std::uint8_t byte = reading.name_byte(n, k);
      if (events.empty() && k < closing && is_control_code(byte) && byte != kReturn &&
          byte != kShiftedReturn) {
        text += column + subject("the", byte, k + 1, byte) +
                " is a control code inside quotes: the editor shows it as a reverse glyph\n";
      }
    }
    end_run();
    // The type field's bytes that act: types 7 to 15 list ROM bytes there.
    for (const ListingEvent* event : reading.events_of_entry[n]) {
      const ByteOrigin origin = reading.origin(event->source);
      if (origin.name_column >= 0 || !displaces(event->what)) continue;
      if (event->source < reading.trace().opening_quotes[n]) continue;
      text +=
          "  after the name: " + article_text(reading, *event, "the") + cursor_text(*event) + "\n";
    }
  }
  return explanation;
}

}  // namespace namequilt::list
