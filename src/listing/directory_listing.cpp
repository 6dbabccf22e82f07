#include "listing/directory_listing.h"

#include <vector>

#include "listing/basic_program.h"
#include "listing/screen_editor.h"

namespace namequilt::list {

DirectoryListing list_directory(const DiskImage& image, CharacterSet set, ListingView view) {
  const DirectoryProgram program = directory_program(image);
  const std::vector<BasicLine> lines = relink_program(program.bytes);
  switch (view) {
    case ListingView::WholeListing:
      return {whole_listing(lines, set), program.bad_link};
    case ListingView::MachineScreen:
      return {machine_screen(lines, set), program.bad_link};
  }
  return {};
}

TracedListing trace_directory(const DiskImage& image, CharacterSet set) {
  TracedListing traced;
  ProgramTrace& trace = traced.trace;
  const DirectoryProgram program = directory_program(image, trace);
  std::vector<std::size_t> text_offsets;
  const std::vector<BasicLine> lines = relink_program(program.bytes, &text_offsets);
  // A $00 in a name ends its BASIC line there (LINKPRG); the rest of the
  // name is read as another line.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::size_t end = text_offsets[n] + lines[n].text.size();
    if (end < trace.origins.size() && trace.origins[end].name_column >= 0) {
      trace.events.push_back(ListingEvent{Happening::LineEnd, static_cast<std::uint32_t>(end), 0});
    }
  }
  ScreenEditor editor = whole_listing_editor(set);
  editor.events = &trace.events;
  list_program(editor, lines, FirstReturn::LeftOut, text_offsets);
  traced.listing = {std::move(editor.screen), program.bad_link};
  return traced;
}

}  // namespace namequilt::list
