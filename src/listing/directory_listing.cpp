/*
 * Turns a disk image into the screen left by LOAD"$",8 and LIST. The program bytes from
 * directory_program go through relink_program, and a screen editor then prints the resulting
 * lines. A read failure leaves no program, so the screen is built from the failed load instead.
 * The traced path runs the same steps for the whole listing, gathering events in one shared
 * vector.
 */
#include "listing/directory_listing.h"

#include <utility>
#include <vector>

#include "listing/basic_program.h"
#include "listing/screen_editor.h"

namespace namequilt::list {

namespace {

// How LOAD"$",8 ends after the drive's read failure: the C64 has received
// nothing yet, or a block.
FailedLoad failed_load(const BadChainLink& link) {
  // The limit is inclusive: a count equal to it still gives FileNotFound.
  return link.entries_before <= kMostEntriesBeforeFileNotFound ? FailedLoad::FileNotFound
                                                               : FailedLoad::NeverEnds;
}

ScreenEditor failed_listing(const BadChainLink& link, CharacterSet set, ListingView view,
                            FrameHook on_frame) {
  return view == ListingView::MachineScreen
             ? machine_screen_after(failed_load(link), set, std::move(on_frame))
             : whole_listing_after(failed_load(link), set, std::move(on_frame));
}

}  // namespace

DirectoryListing list_directory(const DiskImage& image, CharacterSet set, ListingView view,
                                FrameHook on_frame) {
  const DirectoryProgram program = directory_program(image);
  // Another bad link falls through: its program still holds the entries up to that link, without
  // the free count, and is listed as usual.
  if (program.bad_link && is_read_failure(*program.bad_link)) {
    ScreenEditor editor = failed_listing(*program.bad_link, set, view, std::move(on_frame));
    return {std::move(editor.screen), cursor_of(editor), program.bad_link};
  }
  const std::vector<BasicLine> lines = relink_program(program.bytes);
  ScreenEditor editor;
  switch (view) {
    case ListingView::WholeListing:
      editor = list_whole_listing(lines, set, std::move(on_frame));
      break;
    case ListingView::MachineScreen:
      editor = list_machine_screen(lines, set, std::move(on_frame));
      break;
  }
  return {std::move(editor.screen), cursor_of(editor), program.bad_link};
}

TracedListing trace_directory(const DiskImage& image, CharacterSet set) {
  TracedListing traced;
  ProgramTrace& trace = traced.trace;
  const DirectoryProgram program = directory_program(image, trace);
  // The trace lists no entries here and the program has no bytes, so there are no line ends to
  // look for.
  if (program.bad_link && is_read_failure(*program.bad_link)) {
    ScreenEditor editor =
        failed_listing(*program.bad_link, set, ListingView::WholeListing, FrameHook{});
    traced.listing = {std::move(editor.screen), cursor_of(editor), program.bad_link};
    return traced;
  }
  std::vector<std::size_t> text_offsets;
  const std::vector<BasicLine> lines = relink_program(program.bytes, &text_offsets);
  // A $00 in a name or a type field ends its BASIC line there (LINKPRG);
  // what follows it is read as another line.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // Offset of the $00 that stopped the line: text at 6 with 10 bytes ends at 16.
    const std::size_t end = text_offsets[n] + lines[n].text.size();
    if (end < trace.origins.size() && !trace.origins[end].line_end) {
      trace.events.push_back(ListingEvent{Happening::LineEnd, static_cast<std::uint32_t>(end), 0});
    }
  }
  ScreenEditor editor = whole_listing_editor(set);
  // Attached only now, so that what is recorded while listing follows the drive's events and the
  // line ends.
  editor.events = &trace.events;
  list_program(editor, lines, FirstReturn::LeftOut, text_offsets);
  traced.listing = {std::move(editor.screen), cursor_of(editor), program.bad_link};
  return traced;
}

}  // namespace namequilt::list
