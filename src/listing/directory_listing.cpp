#include "listing/directory_listing.h"

#include <utility>
#include <vector>

#include "listing/basic_program.h"
#include "listing/screen_editor.h"

namespace namequilt::list {

DirectoryListing list_directory(const DiskImage& image, CharacterSet set, ListingView view,
                                FrameHook on_frame) {
  const DirectoryProgram program = directory_program(image);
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

}  // namespace namequilt::list
