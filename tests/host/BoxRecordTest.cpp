/*
 * Tests the reader of message-box records, one per line with four tab-separated fields: caption,
 * buttons, text and answer. The text's backslash escapes are unescaped, and FormatBox turns a
 * record into one line. An incremental reader returns only the records whose newline has already
 * been written.
 */
#include "BoxRecord.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"

namespace {

TEST(BoxRecord, ReadsAnEscapedLine) {
    // In the record, "\\n" is backslash-n and "\\t" is backslash-t, which unescape to a newline
    // and a tab; "\\\\" becomes one backslash.
    const auto box = ParseBoxLine("VEXL-Zentrel-USB PlugIn Init\tOK|Cancel\t"
                                  "No board found.\\nCheck the cable\\tand \\\\power.\tok");
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, "VEXL-Zentrel-USB PlugIn Init");
    EXPECT_EQ(box->buttons, "OK|Cancel");
    EXPECT_EQ(box->text, "No board found.\nCheck the cable\tand \\power.");
    EXPECT_EQ(box->answer, "ok");
    // As the expected string shows, FormatBox writes a newline as " / " and a tab as a blank.
    EXPECT_EQ(
        FormatBox(*box),
        "[VEXL-Zentrel-USB PlugIn Init] No board found. / Check the cable and \\power. -> ok");
}

TEST(BoxRecord, UnescapesOnlyTheThreeEscapes) {
    // The input is a, backslash, backslash, n, b. The pair becomes one backslash and the n stays a
    // letter, so no escape is applied twice.
    EXPECT_EQ(UnescapeBoxField("a\\\\nb"), "a\\nb");
    // A backslash before any other character, or at the end of the field, is kept as it is.
    EXPECT_EQ(UnescapeBoxField("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(UnescapeBoxField(""), "");
}

TEST(BoxRecord, NeedsFourFields) {
    EXPECT_FALSE(ParseBoxLine("caption\tOK\ttext").has_value());
    EXPECT_FALSE(ParseBoxLine("").has_value());
    const auto withEmptyAnswer = ParseBoxLine("c\tOK\tt\t");
    ASSERT_TRUE(withEmptyAnswer.has_value());
    EXPECT_EQ(withEmptyAnswer->answer, "");
    // Fields past the fourth are ignored, not an error.
    const auto withMoreFields = ParseBoxLine("c\tOK\tt\tyes\tlater");
    ASSERT_TRUE(withMoreFields.has_value());
    EXPECT_EQ(withMoreFields->answer, "yes");
}

TEST(BoxRecord, TheReaderTakesOnlyCompleteNewLines) {
    TempDir dir;
    const std::string path = dir / "boxes.txt";
    BoxRecordReader reader(path);
    EXPECT_TRUE(reader.ReadNew().empty()); // no file yet

    std::ofstream out(path, std::ios::binary);
    // The second record has no newline yet, so the reader must hold it back instead of parsing a
    // cut record.
    out << "A\tOK\tfirst\tok\nB\tOK\tsec" << std::flush;
    auto boxes = reader.ReadNew();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "A");

    // The held fragment and the new bytes make "second". The line without four fields is counted
    // as malformed and not returned.
    out << "ond\tok\nnot a record\n" << std::flush;
    boxes = reader.ReadNew();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "second");
    EXPECT_EQ(reader.Malformed(), 1);
    EXPECT_TRUE(reader.ReadNew().empty());
}

} // namespace
