/*
 * Lists a disk image either as art, which returns early with no screen or frames, or as a
 * directory listing whose screen is then rendered to text, with the recorded play and the
 * explanation added on request.
 */
#include "jobs/list_job.h"

#include <utility>

#include "listing/art_listing.h"
#include "listing/listing_check.h"
#include "listing/terminal_render.h"

namespace namequilt {

ListedDisk list_disk(const DiskImage& image, const ListJob& job) {
  ListedDisk listed;
  if (job.art) {
    list::ArtListing art = list::art_listing(image, *job.art);
    listed.text = std::move(art.text);
    listed.notices = std::move(art.notices);
    listed.bad_link = art.bad_link;
    return listed;
  }
  // The frames are recorded only when they are asked for.
  list::FrameHook on_frame;
  if (job.played) {
    // Captures `listed` by reference, so the hook must not be called after this function returns.
    on_frame = [&listed](const list::Screen& screen) { list::record_frame(listed.play, screen); };
  }
  list::DirectoryListing listing =
      list::list_directory(image, job.set, job.view, std::move(on_frame));
  if (job.played) list::finish_play(listed.play, listing.screen, listing.cursor);
  listed.text = list::render_terminal(
      listing.screen, job.styled ? list::TerminalStyle::Sgr : list::TerminalStyle::Plain);
  if (job.explain) {
    listed.text += '\n';
    listed.text += list::explain_listing(image, job.set).text;
  }
  // Moved only now, because finish_play and render_terminal read the screen above.
  listed.screen = std::move(listing.screen);
  listed.bad_link = listing.bad_link;
  return listed;
}

}  // namespace namequilt
