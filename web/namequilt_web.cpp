// The page's way into the core: the same jobs the tools run, over the bytes
// of a dropped file, with their results handed to the page as JSON and the
// listing drawn as the PNG renderer draws it, into RGBA pixels for a canvas.
// Nothing here decides anything about disks, art or the listing.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "disk/blank_disk.h"
#include "disk/disk_format.h"
#include "disk/disk_image.h"
#include "jobs/compose_job.h"
#include "jobs/list_job.h"
#include "listing/art_forms.h"
#include "listing/listing_check.h"
#include "listing/png_render.h"

namespace namequilt::web {
namespace {

using nlohmann::json;

// An art file opened alone lies on the disk `namequilt-compose --blank` starts from.
constexpr int kBlankTracks = 35;
constexpr const char* kBlankDiskId = "00";

struct Page {
  std::optional<DiskImage> disk;
  std::string result;                              // the last JSON handed out
  std::array<list::Screen, 2> screens;             // the last listing of each view
  std::array<std::vector<std::uint8_t>, 2> cells;  // and its cells, 3 bytes each
  std::vector<std::uint32_t> rgba;                 // the last picture drawn
  int width = 0;
  int height = 0;
};
Page page;

json failure_json(const Failure& failure) {
  return {{"text", failure.text},       {"file", failure.place.file},
          {"line", failure.place.line}, {"column", failure.place.column},
          {"row", failure.place.row},   {"cell", failure.place.cell}};
}

json lines_json(const std::vector<std::string>& lines) {
  json out = json::array();
  for (const std::string& line : lines) out.push_back(printable_text(line));
  return out;
}

json check_json(const list::CheckReport& report) {
  json differences = json::array();
  for (const list::RowDifference& difference : report.differences) {
    differences.push_back(
        {{"row", difference.row}, {"meant", difference.meant}, {"text", difference.text}});
  }
  return {{"differences", differences},
          {"notes", lines_json(report.notes)},
          {"failed_rows", report.failed_rows}};
}

// A disk when the size is one the core reads as an image; art otherwise.
json open_file(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  page.disk.reset();
  if (is_accepted_image_size(bytes.size(), kAllImages)) {
    page.disk = with_context(name, [&] { return disk_image_from_bytes(bytes, kAllImages); });
    return {{"kind", "disk"}, {"name", name}};
  }
  ComposeJob job;
  job.art_name = name;
  job.disk_name = name;  // a blank disk: the art's size is what it can refuse
  job.check = true;
  const ComposedArt art = compose_art(bytes, job);
  ComposedDisk composed =
      compose_disk(art.art, format_blank_disk(kBlankTracks, false, "", kBlankDiskId), job);
  std::vector<std::string> notices = art.notices;
  notices.insert(notices.end(), composed.notices.begin(), composed.notices.end());
  json out = {{"kind", "art"},
              {"name", name},
              {"format", art_format_name(art.art.format)},
              {"lower_set", art.art.lower_set},
              {"notices", lines_json(notices)}};
  if (composed.check) out["check"] = check_json(*composed.check);
  page.disk = std::move(composed.image);
  return out;
}

// The listing in one view and set: its cells, its text, the explanations
// (for the whole listing) and the link that ended it early.
json list_view(int view, bool lower) {
  ListJob job;
  job.view = view == 1 ? list::ListingView::MachineScreen : list::ListingView::WholeListing;
  job.set = lower ? list::CharacterSet::LowerUpper : list::CharacterSet::UpperGraphics;
  const ListedDisk listed = list_disk(*page.disk, job);
  // The cells as bytes (screen code, reverse, colour), for the page to read
  // from memory: a tall listing's cells are many for JSON.
  std::vector<std::uint8_t>& cells =
      page.cells[job.view == list::ListingView::MachineScreen ? 1 : 0];
  cells.clear();
  for (const list::ScreenRow& row : listed.screen.rows) {
    for (const list::ScreenCell& cell : row) {
      cells.push_back(cell.screen_code);
      cells.push_back(cell.reverse ? 1 : 0);
      cells.push_back(static_cast<std::uint8_t>(cell.colour));
    }
  }
  json out = {{"rows", listed.screen.rows.size()},
              {"columns", list::kScreenColumns},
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
    const list::Rgb rgb = list::kPalette[colour];
    const std::array<std::uint8_t, 4> bytes{rgb.red, rgb.green, rgb.blue, 0xFF};
    std::memcpy(&rgba_of[colour], bytes.data(), bytes.size());
  }
  const int width = picture.width / list::kPictureScale;
  const int height = picture.height / list::kPictureScale;
  page.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t next = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const list::Colour colour = picture.at(x * list::kPictureScale, y * list::kPictureScale);
      page.rgba[next++] = rgba_of[static_cast<std::size_t>(colour)];
    }
  }
  return {{"width", width}, {"height", height}, {"scale", list::kPictureScale}};
}

// Every failure comes back as {"failure": ...}; anything else thrown is a
// fault of the page's, said as such.
template <typename Step>
const char* answer(Step&& step) {
  json out;
  try {
    out = step();
  } catch (const Failure& failure) {
    out = {{"failure", failure_json(failure)}};
  } catch (const std::exception& error) {
    out = {{"failure", {{"text", std::string("Internal error: ") + error.what() + "\n"}}}};
  }
  page.result = out.dump(-1, ' ', false, json::error_handler_t::replace);
  return page.result.c_str();
}

}  // namespace
}  // namespace namequilt::web

using namespace namequilt::web;

extern "C" {

// Opens a file's bytes; the answer says what it was, or the failure.
EMSCRIPTEN_KEEPALIVE const char* nq_open(const std::uint8_t* bytes, int size, const char* name) {
  return answer(
      [&] { return open_file(std::vector<std::uint8_t>(bytes, bytes + size), std::string(name)); });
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

// The picture nq_draw drew last: RGBA, row by row.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* nq_picture() {
  return page.rgba.data();
}

// The palette, for the page's own colours around the picture: 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int nq_palette(int colour) {
  const namequilt::list::Rgb rgb = namequilt::list::kPalette[static_cast<std::size_t>(colour & 15)];
  return rgb.red << 16 | rgb.green << 8 | rgb.blue;
}
}
