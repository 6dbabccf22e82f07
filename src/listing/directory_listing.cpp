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

}  // namespace namequilt::list
