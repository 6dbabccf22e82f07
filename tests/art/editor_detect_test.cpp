/*
 * Checks which editor format is chosen for a file from its bytes and its name. A table pairs
 * content and name with the expected format, and one test runs each row through
 * detect_editor_format. The rows whose content is a Petmate object or a C frame array carry names
 * that would not give that answer, which proves that content wins; in the remaining rows the name
 * has to settle it.
 */
#include "art/editor_detect.h"

#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"

namespace namequilt {
namespace {

using testing::bytes_of;

struct Case {
  std::string content;
  std::string name;
  EditorFormat format;
};

const Case kCases[] = {
    // By content, whatever the name.
    {"{\"version\":2,\"framebufs\":[]}", "art.txt", EditorFormat::Petmate},
    {"\xEF\xBB\xBF \n{\n  \"framebufs\": []}", "art", EditorFormat::Petmate},
    {"unsigned char frame0000[]={0,0};", "art.txt", EditorFormat::CArray},
    {"// x\nchar frame12 [ 2002 ] =\n{", "art.bin", EditorFormat::CArray},
    // Not quite those forms: the name decides.
    {"{\"version\":2}", "art.txt", EditorFormat::Undecided},
    {"[\"framebufs\"]", "art.txt", EditorFormat::Undecided},
    {"myframe0000[]={", "art.txt", EditorFormat::Undecided},
    {"frame[]={", "art.txt", EditorFormat::Undecided},
    {"frame0000[]=1", "art.txt", EditorFormat::Undecided},
    {"frame0000 = {", "art.txt", EditorFormat::Undecided},
    {"1 2 3 4", "art.petmate", EditorFormat::Petmate},
    {"1 2 3 4", "ART.C", EditorFormat::CArray},
    {"1 2 3 4", "title.bin", EditorFormat::ScreenDump},
    {"1 2 3 4", "title.SCR", EditorFormat::ScreenDump},
    {"1 2 3 4", "title.prg", EditorFormat::ScreenDump},
    {"1 2 3 4", "title.txt", EditorFormat::Undecided},
    {"", "", EditorFormat::Undecided},
    {"INTRO\n{$41}", "rows.txt", EditorFormat::Undecided},
};

TEST(DetectEditorFormat, KnowsPetmateAndCArraysByContentAndDumpsByName) {
  for (const Case& c : kCases) {
    // A single loop covers the table, so the trace carries content and name to tell which row
    // failed.
    SCOPED_TRACE(c.content + " / " + c.name);
    EXPECT_EQ(detect_editor_format(bytes_of(c.content), c.name), c.format);
  }
}

}  // namespace
}  // namespace namequilt
