// The page's way into the core: the same jobs the tools run, over the bytes
// of a dropped file, with their results handed to the page as JSON and the
// listing drawn as the PNG renderer draws it, into RGBA pixels for a canvas.
// Nothing here decides anything about disks, art or the listing.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "art/editor_picture.h"
#include "art/editor_screens.h"
#include "art/row_marks.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "c64/charset.h"
#include "c64/typed_characters.h"
#include "disk/blank_disk.h"
#include "disk/disk_format.h"
#include "disk/disk_image.h"
#include "jobs/compose_job.h"
#include "jobs/list_job.h"
#include "listing/art_forms.h"
#include "listing/art_listing.h"
#include "listing/basic_program.h"
#include "listing/directory_listing.h"
#include "listing/listing_check.h"
#include "listing/png_render.h"
#include "listing/screen_editor.h"

namespace namequilt::web {
namespace {

using nlohmann::json;

// An art file opened alone lies on the disk `namequilt-compose --blank` starts from.

struct Page {
  std::optional<DiskImage> disk;
  std::string opened_name;
  std::optional<DiskImage> start;                    // the disk the editor's art is composed onto
  std::string result;                                // the last JSON handed out
  std::array<Screen, 2> screens;                     // the last listing of each view
  std::array<std::vector<std::uint8_t>, 2> cells;    // and its cells, 3 bytes each
  std::array<std::vector<std::int16_t>, 2> sources;  // and their entries and name bytes
  std::vector<std::uint32_t> rgba;                   // the last picture drawn
  int width = 0;
  int height = 0;
  // A D71 as a 1571 in double-sided mode reads it; otherwise in 1541 mode,
  // as a C64 meets it at power-on. Every disk the page holds is read so.
  bool double_sided = false;
};
Page page;

json failure_json(const Failure& failure) {
  // Every cell a refusal names (the art's row and cell, from 1), to be marked.
  json places = json::array();
  for (const FailurePlace& place : failure.places) {
    places.push_back({{"row", place.row}, {"cell", place.cell}});
  }
  return {{"text", failure.text},
          {"file", failure.place.file},
          {"line", failure.place.line},
          {"column", failure.place.column},
          {"row", failure.place.row},
          {"cell", failure.place.cell},
          {"places", places}};
}

json lines_json(const std::vector<std::string>& lines) {
  json out = json::array();
  for (const std::string& line : lines) out.push_back(printable_text(line));
  return out;
}

json check_json(const list::CheckReport& report) {
  json differences = json::array();
  for (const list::RowDifference& difference : report.differences) {
    differences.push_back({{"row", difference.row},
                           {"meant", difference.meant},
                           {"text", difference.text},
                           {"columns", difference.columns},
                           {"screen_row", difference.screen_row},
                           {"screen_column", difference.screen_column}});
  }
  return {{"differences", differences},
          {"notes", lines_json(report.notes)},
          {"failed_rows", report.failed_rows}};
}

CharacterSet set_of(bool lower) {
  return lower ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
}

json settings_json(const RowSettings& settings) {
  json out = {{"type", nullptr},       {"blocks", nullptr},           {"locked", settings.locked},
              {"open", settings.open}, {"nocheck", settings.nocheck}, {"start", nullptr}};
  if (settings.type) {
    // The mark's own spelling: a type's name, or the whole byte as $xx.
    const std::string mark = typed_settings(RowSettings{.type = settings.type});
    out["type"] = mark.substr(6, mark.size() - 7);
  }
  if (settings.blocks) out["blocks"] = *settings.blocks;
  if (settings.start) {
    out["start"] =
        std::to_string(settings.start->track) + "/" + std::to_string(settings.start->sector);
  }
  return out;
}

// The editor's rows: the disk's entries as the typed art that gives them
// back, one per line; a file's or a link's line is kept as it stands, an art
// row is split into its settings and its characters.
json rows_of_typed_art(std::string text, std::string_view name, CharacterSet set) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  const TypedArt art = read_typed_art(bytes, name, set);
  json rows = json::array();
  std::size_t line = 0;
  std::size_t row = 0;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    ++line;
    const MarkedLine* marked = nullptr;
    for (const MarkedLine& mark : art.marks) {
      if (mark.line == line) marked = &mark;
    }
    if (marked != nullptr && marked->kind != MarkKind::Row) {
      // The file's name as typed, for the page to show in the C64's glyphs;
      // a file named by its number has none.
      rows.push_back(
          {{"line", text.substr(begin, end - begin)},
           {"link", marked->kind == MarkKind::Link},
           {"name",
            marked->file.name.empty() ? json() : json(typed_name(marked->file.name, set))}});
      if (marked->kind == MarkKind::Link) ++row;
    } else {
      json out = settings_json(marked != nullptr ? marked->settings : RowSettings{});
      out["text"] = typed_row_text(
          std::span<const std::uint8_t>(art.rows).subspan(row * kRowLength, kRowLength), set);
      rows.push_back(out);
      ++row;
    }
    begin = end + 1;
  }
  return rows;
}

json editor_rows(const DiskImage& image, CharacterSet set) {
  return rows_of_typed_art(
      list::art_listing(image, ArtWriting{.format = ArtFormat::Typed, .set = set}).text, "disk",
      set);
}

// The disk's rows for the editor, with the header's name and ID field (ID,
// blank, DOS type) as they stand, typed as --header and --id read them.
json disk_rows(const DiskImage& image, CharacterSet set) {
  const ConstSector header = header_sector(image);
  const HeaderLayout& layout = image.format->header;
  return {{"rows", editor_rows(image, set)},
          {"header", typed_name(header.subspan(layout.name_offset, kDiskNameLength), set)},
          {"id", typed_name(header.subspan(layout.id_offset, kDiskIdFieldLength), set)}};
}

// The settings of a row as the editor holds them; a fault in one is the
// reader's own refusal of the mark it stands for.
RowSettings row_settings(const json& row, std::size_t line, CharacterSet set) {
  std::string marks;
  if (row.value("type", json()).is_string() && !row["type"].get<std::string>().empty()) {
    marks += "{type " + row["type"].get<std::string>() + "}";
  }
  if (row.value("blocks", json()).is_number()) {
    marks += "{blocks " + std::to_string(row["blocks"].get<long long>()) + "}";
  }
  if (row.value("locked", false)) marks += "{locked}";
  if (row.value("open", false)) marks += "{open}";
  if (row.value("start", json()).is_string())
    marks += "{start " + row["start"].get<std::string>() + "}";
  if (row.value("nocheck", false)) marks += "{nocheck}";
  if (marks.empty()) return {};
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(marks.data()),
                                            marks.size());
  try {
    const TypedArt art = read_typed_art(bytes, "settings", set);
    return art.marks.empty() ? RowSettings{} : art.marks.front().settings;
  } catch (Failure& failure) {
    failure.place.line = line;
    throw;
  }
}

// The editor's rows as typed art: each art row's marks as the typed form
// writes them, then its characters; a file's or link's line as it stands.
std::string art_text(const json& rows, CharacterSet set) {
  std::string text;
  std::size_t line = 0;
  for (const json& row : rows) {
    ++line;
    if (row.contains("line")) {
      text += row["line"].get<std::string>();
    } else {
      text += typed_settings(row_settings(row, line, set)) + row.value("text", std::string());
    }
    text += '\n';
  }
  return text;
}

// Code points in `text`, as the typed reader counts columns.
std::size_t columns_in(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  return columns;
}

// A failure at a line and column of the art the editor's rows make, said as
// the artist sees the rows: "row 4, cell 17: ..." (the cell counted in the
// row's characters, each escape one cell, never in the marks before them),
// or "row 4: ..." for a file's line or a row's settings; never the name of
// the art file the page makes.
void place_in_rows(json& failure, const json& rows, CharacterSet set, const std::string& art_name) {
  const std::size_t line = failure.value("line", std::size_t{0});
  const std::size_t column = failure.value("column", std::size_t{0});
  const std::string text = failure.value("text", std::string());
  const std::string prefix = art_name + ":" + std::to_string(line) + ":" +
                             (column > 0 ? std::to_string(column) + ":" : "");
  if (line == 0 || line > rows.size() || text.compare(0, prefix.size(), prefix) != 0) return;
  std::string why = text.substr(prefix.size());
  if (!why.empty() && why.front() == ' ') why.erase(0, 1);
  const json& row = rows[line - 1];
  std::string place = "row " + std::to_string(line);
  if (!row.contains("line") && column > 0) {
    std::size_t marks = 0;
    try {
      marks = columns_in(typed_settings(row_settings(row, line, set)));
    } catch (const Failure&) {
      marks = std::numeric_limits<std::size_t>::max();  // the settings themselves are at fault
    }
    if (column > marks) {
      const std::string characters = row.value("text", std::string());
      const std::size_t wanted = column - marks;  // from 1, in the row's characters
      std::size_t cell = 1;
      std::size_t seen = 1;
      for (const TypedPiece& piece : typed_line_pieces(characters, set).pieces) {
        const std::size_t width = columns_in(characters.substr(piece.begin, piece.length));
        if (wanted < seen + width) break;
        seen += width;
        ++cell;
      }
      place += ", cell " + std::to_string(cell);
      failure["cell"] = cell;
    }
  }
  failure["row"] = line;
  failure["text"] = place + ": " + why;
}

// The art typed in the editor composed onto the starting disk, as
// namequilt-compose --format typed --check with the same header and ID does.
json compose_edit(const json& edit) {
  if (!page.start) return json{{"failure", {{"text", "No disk is open\n"}}}};
  const bool lower = edit.value("lower", false);
  const CharacterSet set = set_of(lower);
  ComposeJob job;
  job.art_name = "art.txt";
  job.disk_name = page.opened_name;
  job.reading.format = ArtFormat::Typed;
  job.reading.set = set;
  job.lower = lower;
  job.check = true;
  job.double_sided = page.double_sided;
  job.reclaim = edit.value("reclaim", false);
  job.extend = edit.value("extend", false);
  if (edit.value("header", json()).is_string()) {
    job.header = read_typed_line(edit["header"].get<std::string>(), set, kDiskNameLength,
                                 "--header, column ");
  }
  if (edit.value("id", json()).is_string()) {
    job.id =
        read_typed_line(edit["id"].get<std::string>(), set, kDiskIdFieldLength, "--id, column ");
  }
  const std::string text = art_text(edit.value("rows", json::array()), set);
  json out = {{"art", text}};
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  try {
    const ComposedArt art = compose_art(bytes, job);
    ComposedDisk composed = compose_disk(art.art, *page.start, job);
    std::vector<std::string> notices = art.notices;
    notices.insert(notices.end(), composed.notices.begin(), composed.notices.end());
    // What the tool says once the disk is saved, of the sectors it took.
    if (!composed.reclaimed.empty()) {
      notices.push_back(job.disk_name + ": " + reclaimed_notice(composed.reclaimed));
    }
    if (!composed.extended.empty()) {
      notices.push_back(job.disk_name + ": " + extended_notice(composed.extended));
    }
    out["notices"] = lines_json(notices);
    if (composed.check) out["check"] = check_json(*composed.check);
    page.disk = std::move(composed.image);
  } catch (const Failure& failure) {
    // A failure in the art has its line, which is the editor's row.
    out["failure"] = failure_json(failure);
    place_in_rows(out["failure"], edit.value("rows", json::array()), set, job.art_name);
  }
  return out;
}

// A $00 in a name ends its BASIC line when the listing is relinked: it never
// reaches the screen as a glyph.
constexpr std::uint8_t kLineEndByte = 0x00;

// What a name can show, for the editor's palette: each byte that the typed
// form writes as a character of the set; each control code that shows as a
// reverse glyph inside the name's quotes, typed as the typed form writes it,
// with the character whose reverse it shows; and the control codes by name.
json palette_json(bool lower) {
  const CharacterSet set = set_of(lower);
  json glyphs = json::array();
  std::array<std::string, 128> character_of{};  // by screen code, unreversed
  for (int code = 0; code < 256; ++code) {
    const std::string& text = typed_byte(static_cast<std::uint8_t>(code), set);
    if (text.front() == '{') continue;
    const CellGlyph glyph = petscii_glyph(static_cast<std::uint8_t>(code));
    glyphs.push_back({{"code", code},
                      {"text", text},
                      {"screen_code", glyph.screen_code},
                      {"reverse", glyph.reverse}});
    if (!glyph.reverse && character_of[glyph.screen_code].empty()) {
      character_of[glyph.screen_code] = text;
    }
  }
  // The control codes by their names, as the typed form reads them.
  json controls = json::array();
  for (const std::string_view name : typed_control_names()) {
    controls.push_back("{" + std::string(name) + "}");
  }
  json reversed = json::array();
  for (int value = 0; value < 256; ++value) {
    const auto code = static_cast<std::uint8_t>(value);
    if (code == kLineEndByte || !quote_mode_reverses(code)) continue;
    const CellGlyph glyph = petscii_glyph(code);
    reversed.push_back({{"code", value},
                        // As {$xx}, which --check takes as meant: a name
                        // would say the code should act, which it does not here.
                        {"text", typed_byte(code, set)},
                        {"screen_code", glyph.screen_code},
                        {"shows", character_of[glyph.screen_code]}});
  }
  return {{"glyphs", glyphs}, {"reversed", reversed}, {"controls", controls}};
}

// Typed lines as the editor shows them: each piece's text and code, and the
// glyph it shows (screen code, +128 reversed) where its byte has a character
// of the set; a control code, or a byte without one, is null there, a mark.
// What the reader refuses is the rest, with the refusal.
json typed_pieces(const json& request) {
  const CharacterSet set = set_of(request.value("lower", false));
  json rows = json::array();
  for (const json& text : request.value("texts", json::array())) {
    const std::string line = text.get<std::string>();
    const TypedPieces read = typed_line_pieces(line, set);
    json pieces = json::array();
    std::size_t end = 0;
    for (const TypedPiece& piece : read.pieces) {
      const bool character = typed_byte(piece.code, set).front() != '{';
      const CellGlyph glyph = petscii_glyph(piece.code);
      pieces.push_back({line.substr(piece.begin, piece.length), piece.code,
                        character
                            ? json(glyph.screen_code + (glyph.reverse ? kScreenCodesPerSet : 0))
                            : json()});
      end = piece.begin + piece.length;
    }
    rows.push_back({{"pieces", pieces}, {"rest", line.substr(end)}, {"refused", read.refused}});
  }
  return {{"rows", rows}};
}

// The picture the browser decoded from the file being opened, as the
// picture reader takes it: the browser's own decoding stands in for libpng.
std::optional<RgbPicture> decoded_picture;

RgbPicture browser_decoded_png(std::span<const std::uint8_t>, std::string_view file_name) {
  if (!decoded_picture) fail_editor_file(file_name, "the browser could not decode the picture");
  return *decoded_picture;
}

// Keeps the pixels the browser decoded (RGBA, row by row) for the next file
// opened; a picture too large is refused as the tools refuse it.
json keep_decoded_picture(const std::uint8_t* rgba, int width, int height) {
  decoded_picture.reset();
  if (width > kPictureMostSide || height > kPictureMostSide ||
      std::int64_t{width} * height > kPictureMostPixels) {
    return {{"failure",
             {{"text", "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                           " pixels, more than is read (" + std::to_string(kPictureMostSide) +
                           " on a side, " + std::to_string(kPictureMostPixels) + " in all)\n"}}}};
  }
  // Its alpha composed as the tools' reading composes it.
  decoded_picture = picture_from_rgba(
      std::span(rgba, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4),
      width, height);
  return json::object();
}

// A disk when the size is one the core reads as an image; art otherwise.
// The page's disk changes only when the file is read whole: a refused file
// leaves the rows being edited as they were.
// The most entries the page edits: every keystroke composes, checks and
// lists the whole directory again, which at this many rows still takes only
// a few frames. A directory that continues off its track may hold tens of
// thousands; the tools take those.
constexpr std::size_t kMostEditedEntries = 1000;

// Refuses, before any listing, a disk with more entries than the page edits.
void refuse_too_many_entries(const DiskImage& disk, const std::string& name) {
  const std::size_t entries = list::listed_entries(disk).entries.size();
  if (entries <= kMostEditedEntries) return;
  throw Failure(Stream::Err, name + ": the directory lists " + std::to_string(entries) +
                                 " entries, more than the page edits (at most " +
                                 std::to_string(kMostEditedEntries) +
                                 "); namequilt-list lists it and namequilt-compose writes it\n");
}

// How an editor file or a picture is read, as --frame, --area and
// --reverse say; each given one is among the job's form options, which the
// job refuses for art of another form.
void read_as(const json& options, ComposeJob& job) {
  EditorSelection& selection = job.reading.selection;
  if (options.value("frame", json()).is_number()) {
    selection.frame = options["frame"].get<int>();
    job.form_options.push_back("--frame");
  }
  if (options.value("area", json()).is_string() && !options["area"].get<std::string>().empty()) {
    const std::string area = options["area"].get<std::string>();
    selection.area = parse_editor_area(area);
    if (!selection.area) {
      throw Failure(Stream::Err, "--area: \"" + area +
                                     "\" is not X,Y,W,H (four numbers from 0, width and "
                                     "height from 1)\n");
    }
    job.form_options.push_back("--area");
  }
  const std::string reverse = options.value("reverse", std::string("control"));
  if (reverse == "plain") selection.reverse = ReverseCells::Plain;
  if (reverse == "refuse") selection.reverse = ReverseCells::Refuse;
  if (reverse != "control") job.form_options.push_back("--reverse");
}

json open_file(std::span<const std::uint8_t> bytes, const std::string& name, const json& options) {
  if (is_accepted_image_size(bytes.size(), kAllImages)) {
    DiskImage disk = with_context(name, [&] {
      return disk_image_from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                   kAllImages);
    });
    disk.double_sided_mode = page.double_sided;
    refuse_too_many_entries(disk, name);
    page.start = disk;
    page.disk = std::move(disk);
    page.opened_name = name;
    return {{"kind", "disk"}, {"name", name}};
  }
  ComposeJob job;
  job.art_name = name;
  job.disk_name = name;  // a blank disk: the art's size is what it can refuse
  job.check = true;
  job.reading.decode_png = browser_decoded_png;
  read_as(options, job);
  const ComposedArt art = compose_art(bytes, job);
  DiskImage start = format_blank_disk(kDefaultBlankFormat, false, "", kBlankDiskId);
  ComposedDisk composed = compose_disk(art.art, start, job);
  std::vector<std::string> notices = art.notices;
  notices.insert(notices.end(), composed.notices.begin(), composed.notices.end());
  json out = {{"kind", "art"},
              {"name", name},
              {"format", art_format_name(art.art.format)},
              {"lower_set", art.art.lower_set},
              {"notices", lines_json(notices)}};
  if (composed.check) out["check"] = check_json(*composed.check);
  page.start = std::move(start);
  page.disk = std::move(composed.image);
  page.opened_name = name;
  return out;
}

// The largest file the page opens. The browser holds its bytes, the page
// copies them into the core's memory and the readers build the art beside
// them, all in the 2 GiB the page's memory can grow to; this leaves room for
// any disk, picture or editor file an artist brings many times over.
constexpr double kLargestFile = 64.0 * 1024 * 1024;

std::string whole_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// A file too big for the page, refused by its size before it is read.
json file_size_refusal(double size, const std::string& name) {
  if (size <= kLargestFile) return json::object();
  return {{"failure", failure_json(Failure(Stream::Err,
                                           name + ": " + whole_number(size) +
                                               " bytes is more than the page opens: at most " +
                                               whole_number(kLargestFile) + " bytes (64 MiB)\n"))}};
}

json out_of_memory(double size) {
  return {{"failure",
           {{"text",
             "Out of memory: the page could not take " + whole_number(size) + " bytes more\n"}}}};
}

// The listing in one view and set: its cells, its text, the explanations
// (for the whole listing) and the link that ended it early.
json list_view(int view, bool lower) {
  ListJob job;
  job.double_sided = page.double_sided;
  job.view = view == 1 ? list::ListingView::MachineScreen : list::ListingView::WholeListing;
  job.set = lower ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  const ListedDisk listed = list_disk(*page.disk, job);
  // The cells as bytes (screen code, reverse, colour), for the page to read
  // from memory: a tall listing's cells are many for JSON.
  std::vector<std::uint8_t>& cells =
      page.cells[job.view == list::ListingView::MachineScreen ? 1 : 0];
  cells.clear();
  for (const ScreenRow& row : listed.screen.rows) {
    for (const ScreenCell& cell : row) {
      cells.push_back(cell.screen_code);
      cells.push_back(cell.reverse ? 1 : 0);
      cells.push_back(static_cast<std::uint8_t>(cell.colour));
    }
  }
  // Where each cell of the whole listing came from: the listed entry (from
  // 0) and the byte of its name, or -1 and -1 for a cell no name's byte put
  // there, for the page to find the row and byte a click on the listing
  // means. The machine's screen is not traced: all its cells are -1.
  std::vector<std::int16_t>& sources =
      page.sources[job.view == list::ListingView::MachineScreen ? 1 : 0];
  sources.assign(listed.screen.rows.size() * kScreenColumns * 2, -1);
  if (job.view == list::ListingView::WholeListing) {
    const list::TracedListing traced = list::trace_directory(*page.disk, job.set);
    const std::vector<list::ByteOrigin>& origins = traced.trace.origins;
    std::size_t next = 0;
    for (std::size_t row = 0;
         row < traced.listing.screen.rows.size() && row < listed.screen.rows.size(); ++row) {
      for (const ScreenCell& cell : traced.listing.screen.rows[row]) {
        if (cell.source < origins.size() && origins[cell.source].entry >= 0 &&
            origins[cell.source].name_column >= 0) {
          sources[next] = static_cast<std::int16_t>(origins[cell.source].entry);
          sources[next + 1] = origins[cell.source].name_column;
        }
        next += 2;
      }
    }
  }
  json out = {{"rows", listed.screen.rows.size()},
              {"columns", kScreenColumns},
              {"text", listed.text},
              {"notices", lines_json(listed.notices)}};
  if (listed.bad_link) out["bad_link"] = bad_chain_link_message(*listed.bad_link);
  if (job.view == list::ListingView::WholeListing) {
    out["explanation"] = printable_text(list::explain_listing(*page.disk, job.set).text);
  }
  out["picture"] = {{"text_left", list::kTextLeftPixels},
                    {"text_top", list::kTextTopPixels},
                    {"cell", list::kCellPixels}};
  page.screens[view == 1 ? 1 : 0] = listed.screen;
  return out;
}

// Draws the view's last listing as the PNG renderer draws it, as RGBA bytes
// at one pixel per C64 pixel: the page shows the canvas at the picture's
// scale with its pixels kept sharp, which is the PNG's picture, and the
// browser has a quarter of the pixels to take.
json draw_view(int view) {
  const list::ScreenPicture picture = list::draw_screen(page.screens[view == 1 ? 1 : 0]);
  std::array<std::uint32_t, 16> rgba_of{};
  for (std::size_t colour = 0; colour < rgba_of.size(); ++colour) {
    const Rgb rgb = kPalette[colour];
    const std::array<std::uint8_t, 4> bytes{rgb.red, rgb.green, rgb.blue, 0xFF};
    std::memcpy(&rgba_of[colour], bytes.data(), bytes.size());
  }
  const int width = picture.width / list::kPictureScale;
  const int height = picture.height / list::kPictureScale;
  page.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t next = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour colour = picture.at(x * list::kPictureScale, y * list::kPictureScale);
      page.rgba[next++] = rgba_of[static_cast<std::size_t>(colour)];
    }
  }
  return {{"width", width}, {"height", height}, {"scale", list::kPictureScale}};
}

// Every failure comes back as {"failure": ...}; anything else thrown is a
// fault of the page's, said as such.
// Memory running out is said as the tools say it, and the state the step
// had not yet replaced stays as it was.
template <typename Step>
const char* answer(Step&& step) {
  try {
    json out;
    try {
      out = step();
    } catch (const Failure& failure) {
      out = {{"failure", failure_json(failure)}};
    } catch (const std::bad_alloc&) {
      out = {{"failure", {{"text", "Out of memory\n"}}}};
    } catch (const std::exception& error) {
      out = {{"failure", {{"text", std::string("Internal error: ") + error.what() + "\n"}}}};
    }
    page.result = out.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::bad_alloc&) {
    page.result = R"({"failure":{"text":"Out of memory\n"}})";
  }
  return page.result.c_str();
}

}  // namespace
}  // namespace namequilt::web

using namespace namequilt::web;

extern "C" {

// Opens a file's bytes; the answer says what it was, or the failure.
// `options` (JSON: frame, area, reverse) say how an editor file or a picture
// is read, as namequilt-compose's --frame, --area and --reverse.
EMSCRIPTEN_KEEPALIVE const char* nq_open(const std::uint8_t* bytes, int size, const char* name,
                                         const char* options) {
  const char* result = answer([&] {
    return open_file(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)),
                     std::string(name), json::parse(options));
  });
  decoded_picture.reset();  // the browser's pixels were for this file alone
  return result;
}

// The pixels the browser decoded from the next file opened (RGBA, `width`
// by `height`), for the picture reader; {} or the refusal.
EMSCRIPTEN_KEEPALIVE const char* nq_decoded_picture(const std::uint8_t* rgba, int width,
                                                    int height) {
  return answer([&] { return keep_decoded_picture(rgba, width, height); });
}

// Whether the page opens a file of `size` bytes: {} or the refusal, asked
// before the file is read.
EMSCRIPTEN_KEEPALIVE const char* nq_file_size(double size, const char* name) {
  return answer([&] { return file_size_refusal(size, std::string(name)); });
}

// The refusal when the core's memory has no room for `size` more bytes the
// page asked for.
EMSCRIPTEN_KEEPALIVE const char* nq_out_of_memory(double size) {
  return answer([&] { return out_of_memory(size); });
}

// Lists the open disk in `view` (0 the whole listing, 1 the machine's
// screen) and the set (lower: the lower/upper case set).
EMSCRIPTEN_KEEPALIVE const char* nq_list(int view, int lower) {
  return answer([&] {
    if (!page.disk) return json{{"failure", {{"text", "No disk is open\n"}}}};
    return list_view(view, lower != 0);
  });
}

// Draws the view nq_list listed last; the answer gives the picture's size.
EMSCRIPTEN_KEEPALIVE const char* nq_draw(int view) {
  return answer([&] { return draw_view(view); });
}

// The cells of the view nq_list listed last: screen code, reverse (0 or 1)
// and colour, row by row.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* nq_cells(int view) {
  return page.cells[view == 1 ? 1 : 0].data();
}

// Where each cell of the view nq_list listed last came from: the listed
// entry (from 0) and the byte of its name, two numbers a cell, -1 for none.
EMSCRIPTEN_KEEPALIVE const std::int16_t* nq_cell_sources(int view) {
  return page.sources[view == 1 ? 1 : 0].data();
}

// The picture nq_draw drew last: RGBA, row by row.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* nq_picture() {
  return page.rgba.data();
}

// A blank 35-track disk to start from, as namequilt-compose --blank starts.
EMSCRIPTEN_KEEPALIVE const char* nq_new() {
  return answer([&] {
    page.opened_name = "new.d64";
    page.start = namequilt::format_blank_disk(namequilt::kDefaultBlankFormat, false, "",
                                              namequilt::kBlankDiskId);
    page.disk = page.start;
    return json{{"kind", "new"}, {"name", page.opened_name}};
  });
}

// The open disk's entries as the editor's rows, typed in the set.
EMSCRIPTEN_KEEPALIVE const char* nq_rows(int lower) {
  return answer([&] {
    if (!page.disk) return json{{"failure", {{"text", "No disk is open\n"}}}};
    return disk_rows(*page.disk, set_of(lower != 0));
  });
}

// How a D71 is read from now on: as a 1571 in double-sided mode (1) or in
// 1541 mode (0), as namequilt-list --double-sided and without it; the
// answer repeats it. Other disks read the same either way.
EMSCRIPTEN_KEEPALIVE const char* nq_double_sided(int double_sided) {
  return answer([&] {
    page.double_sided = double_sided != 0;
    if (page.disk) page.disk->double_sided_mode = page.double_sided;
    if (page.start) page.start->double_sided_mode = page.double_sided;
    return json{{"double_sided", page.double_sided}};
  });
}

// Composes the editor's rows (JSON: rows, lower, header, id) onto the
// starting disk; the answer holds the typed art, the check and the notices,
// or the failure with its line.
EMSCRIPTEN_KEEPALIVE const char* nq_compose(const char* edit) {
  return answer([&] { return compose_edit(json::parse(edit)); });
}

// Rows as typed art (JSON: rows, lower), one line a row, as the saved art
// has them: what the page copies.
EMSCRIPTEN_KEEPALIVE const char* nq_rows_art(const char* request) {
  return answer([&] {
    const json edit = json::parse(request);
    return json{
        {"art", art_text(edit.value("rows", json::array()), set_of(edit.value("lower", false)))}};
  });
}

// Typed art (JSON: art, lower) as the editor's rows: what the page pastes.
// A refusal names the pasted text "pasted" with its line.
EMSCRIPTEN_KEEPALIVE const char* nq_art_rows(const char* request) {
  return answer([&] {
    const json edit = json::parse(request);
    return json{{"rows", rows_of_typed_art(edit.value("art", std::string()), "pasted",
                                           set_of(edit.value("lower", false)))}};
  });
}

// Typed lines (JSON: texts, lower) piece by piece, as typed_pieces says.
EMSCRIPTEN_KEEPALIVE const char* nq_pieces(const char* request) {
  return answer([&] { return typed_pieces(json::parse(request)); });
}

// What the page shows that the core decides: the file types a row may take,
// the cells a name has, the views by number, the disk an art file lies on.
EMSCRIPTEN_KEEPALIVE const char* nq_facts() {
  return answer([] {
    return json{
        {"types", namequilt::file_type_names()},
        {"row_length", namequilt::kRowLength},
        {"default_type",
         std::string(
             namequilt::kFileTypeNames[namequilt::kClosedDelType & namequilt::kFileTypeBits])},
        {"views", json::array({{{"view", 0}, {"name", "whole listing"}},
                               {{"view", 1}, {"name", "machine screen"}}})},
        {"blank", namequilt::kDefaultBlankFormat.name}};
  });
}

// The glyphs and control codes a name can hold, typed in the set.
EMSCRIPTEN_KEEPALIVE const char* nq_glyphs(int lower) {
  return answer([&] { return palette_json(lower != 0); });
}

// The open disk's bytes, for saving.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* nq_disk() {
  return page.disk ? page.disk->bytes.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int nq_disk_size() {
  return page.disk ? static_cast<int>(page.disk->bytes.size()) : 0;
}

// The glyph pictures of the set's 128 screen codes, 8 bytes each (a byte a
// pixel row, top first, bit 7 the leftmost pixel): every C64 character the
// page shows outside the listing's picture is drawn from these.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* nq_glyph_bitmaps(int lower) {
  static std::array<std::uint8_t, namequilt::kScreenCodesPerSet * namequilt::kGlyphSize> bitmaps;
  for (int code = 0; code < namequilt::kScreenCodesPerSet; ++code) {
    const namequilt::Glyph& glyph =
        namequilt::screen_code_glyph(static_cast<std::uint8_t>(code), set_of(lower != 0));
    std::memcpy(&bitmaps[static_cast<std::size_t>(code) * glyph.size()], glyph.data(),
                glyph.size());
  }
  return bitmaps.data();
}

// The palette, for the page's own colours around the picture: 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int nq_palette(int colour) {
  const namequilt::Rgb rgb = namequilt::kPalette[static_cast<std::size_t>(colour & 15)];
  return rgb.red << 16 | rgb.green << 8 | rgb.blue;
}
}
