/*
 * Tests the byte layout of records: the variable-size length prefix written and read by
 * MemoryWriter and MemoryReader, and CNetMsg's Encode and Decode. A record is a type byte, a
 * result byte, the length-prefixed text, a length-prefixed field count, then each field as a
 * length-prefixed string, with absent fields written as empty ones. Decoding refuses text or
 * fields longer than 4095 bytes and more than 16383 fields, keeps text and fields only up to their
 * first NUL, and leaves the record as it was when it fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/ByteStream.h"
#include "net/NetMsg.h"

namespace kv {
namespace {

// Each int becomes one char, so values up to 0xFF give raw bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(LengthPrefix, EachFormAtItsBoundaries) {
  struct Case {
    std::uint64_t n;
    std::string bytes;
  };
  // Lengths up to 254 take one byte. From 255 to 0xFFFE the prefix is 0xFF then 16 bits low byte
  // first, so 256 is FF 00 01. From 0xFFFF up it is FF FF FF then 32 bits low byte first, so
  // 0x10000 is FF FF FF 00 00 01 00.
  const Case cases[] = {
      {0, Bytes({0x00})},
      {1, Bytes({0x01})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {256, Bytes({0xFF, 0x00, 0x01})},
      {0xFFFE, Bytes({0xFF, 0xFE, 0xFF})},  // 65534: an ordinary 16-bit length
      {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
      {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
      {0x7FFFFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const auto& c : cases) {
    MemoryWriter w;
    ASSERT_TRUE(w.WriteLength(c.n));
    EXPECT_EQ(w.Data(), c.bytes) << c.n;
    MemoryReader r(c.bytes);
    std::int64_t back = -1;
    ASSERT_TRUE(r.ReadLength(back)) << c.n;
    EXPECT_EQ(back, static_cast<std::int64_t>(c.n));
    // No bytes left over shows that the reader took exactly the prefix's own bytes.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(LengthPrefix, RefusesNegativeTruncatedAndUnreadableLengths) {
  // The cases are empty input, a marker with its 16 bits missing or cut short, a 32-bit marker
  // with its value missing or cut short, and two 32-bit values with the top bit set.
  const std::string bad[] = {
      Bytes({}),
      Bytes({0xFF}),
      Bytes({0xFF, 0x01}),
      Bytes({0xFF, 0xFF, 0xFF}),
      Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}),
      Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}),  // -2^31
      Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),  // -1
  };
  for (const auto& b : bad) {
    MemoryReader r(b);
    std::int64_t n = 0;
    EXPECT_FALSE(r.ReadLength(n)) << b.size() << " bytes";
  }
  // A length the reader would take as negative is never written.
  MemoryWriter w;
  // 0x80000000 has the top bit set and would read back as negative, so the writer refuses it and
  // writes nothing.
  EXPECT_FALSE(w.WriteLength(0x80000000u));
  EXPECT_TRUE(w.Data().empty());
}

TEST(LengthPrefix, StringOverItsLimitFailsBeforeReadingTheBytes) {
  for (const bool asText : {false, true}) {
    // The prefix announces 0x7FFFFFFF bytes, far over 4095, so the read fails before touching the
    // three bytes that follow.
    MemoryReader r(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc");
    std::string s = "unchanged";
    EXPECT_FALSE(asText ? r.ReadText(s, 4095) : r.ReadString(s, 4095));
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(r.Remaining(), 3u);  // the prefix only was read
  }
}

TEST(NetMsg, CreatedWithResultFFAndNothingElse) {
  const CNetMsg msg(6);
  EXPECT_EQ(msg.type, 6);
  EXPECT_EQ(msg.result, 255);
  EXPECT_TRUE(msg.text.empty());
  EXPECT_EQ(msg.Count(), 0);
}

TEST(NetMsg, EmptyRecordIsFourBytes) {
  CNetMsg msg(5);
  msg.result = 0;
  MemoryWriter w;
  ASSERT_TRUE(msg.Encode(w));
  // The four bytes are type 5, result 0, a zero text length and a zero field count.
  EXPECT_EQ(w.Data(), Bytes({5, 0, 0, 0}));
}

TEST(NetMsg, EncodingLaysOutTypeResultTextCountAndFields) {
  CNetMsg msg(2);
  msg.result = 1;
  msg.text = "hi";
  msg.Set(0, "ab");
  msg.Set(2, "c");  // field 1 absent
  MemoryWriter w;
  ASSERT_TRUE(msg.Encode(w));
  // Set(2) makes the count 3; field 1 is written as length 0 between "ab" and "c".
  EXPECT_EQ(w.Data(), Bytes({2, 1, 2, 'h', 'i', 3, 2, 'a', 'b', 0, 1, 'c'}));
}

TEST(NetMsg, TextLengthsTakeOneThreeOrSevenPrefixBytes) {
  const struct {
    std::size_t len;
    std::size_t prefix;
  } cases[] = {{254, 1}, {255, 3}, {65534, 3}, {65535, 7}};
  for (const auto& c : cases) {
    CNetMsg msg(1);
    msg.text.assign(c.len, 't');
    MemoryWriter w;
    ASSERT_TRUE(msg.Encode(w));
    // Two bytes for type and result, then the prefix and the text, then one byte for the field
    // count of zero.
    EXPECT_EQ(w.Data().size(), 2 + c.prefix + c.len + 1) << c.len;
  }
}

TEST(NetMsg, RoundTripKeepsEverythingAndReadsAbsentAsEmpty) {
  CNetMsg msg(100);
  msg.result = 0x80;
  msg.text = "\xB7\xFE\xCE\xF1\xC6\xF7";  // GBK bytes travel unchanged
  msg.AddSeveral({"2026-12-14", std::string(300, 'k'), "", "\x01\xFF"});
  // Setting index 5 after four fields adds an empty field 4, giving 6 fields, and field 5 sits
  // exactly at the 4095 byte limit.
  msg.Set(5, std::string(4095, 'f'));
  MemoryWriter w;
  ASSERT_TRUE(msg.Encode(w));

  CNetMsg back(0);
  // The old fields are there to show that Decode replaces them instead of appending.
  back.AddSeveral({"old", "fields", "go"});
  MemoryReader r(w.Data());
  ASSERT_TRUE(back.Decode(r));
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(back.type, 100);
  EXPECT_EQ(back.result, 0x80);
  EXPECT_EQ(back.text, msg.text);
  ASSERT_EQ(back.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back.Get(i), msg.Get(i)) << i;
}

TEST(NetMsg, CopyCarriesTypeResultTextAndFields) {
  CNetMsg msg(15);
  msg.result = 3;
  msg.text = "t";
  msg.AddSeveral({"a", "b"});
  CNetMsg copy(msg);
  CNetMsg assigned(1);
  assigned = msg;
  for (const CNetMsg* m : {&copy, &assigned}) {
    EXPECT_EQ(m->type, 15);
    EXPECT_EQ(m->result, 3);
    EXPECT_EQ(m->text, "t");
    EXPECT_EQ(m->Join(","), "a,b");
  }
}

TEST(NetMsg, TextAndFieldsEndAtTheirFirstNul) {
  struct Case {
    const char* what;
    std::string sent;
    std::string read;
  };
  const Case cases[] = {
      {"NUL inside", std::string("ab\0cd", 5), "ab"},
      {"NUL first", std::string("\0cd", 3), ""},
      {"NUL last", std::string("ab\0", 3), "ab"},
      {"two NULs", std::string("a\0b\0c", 5), "a"},
      {"no NUL", "abcd", "abcd"},
      {"long text with NUL past a chunk's worth", std::string(300, 'x') + '\0' + "tail",
       std::string(300, 'x')},
  };
  for (const auto& c : cases) {
    CNetMsg msg(3);
    msg.text = c.sent;
    msg.AddSeveral({c.sent, "next"});
    MemoryWriter w;
    ASSERT_TRUE(msg.Encode(w));
    // The trailing byte shows that decoding takes each field's full length, including the bytes
    // after its NUL.
    w.WriteU8(0x5A);  // what follows the record in the frame

    CNetMsg back(0);
    MemoryReader r(w.Data());
    ASSERT_TRUE(back.Decode(r)) << c.what;
    EXPECT_EQ(back.text, c.read) << c.what;
    ASSERT_EQ(back.Count(), 2) << c.what;
    EXPECT_EQ(back.Get(0), c.read) << c.what;
    // The bytes after a NUL are read past, not taken for the next field or data.
    EXPECT_EQ(back.Get(1), "next") << c.what;
    std::uint8_t after = 0;
    ASSERT_TRUE(r.ReadU8(after)) << c.what;
    EXPECT_EQ(after, 0x5A) << c.what;
  }
}

// Encodes a record with the given text length, field count and length of every field.
std::string RecordBytes(std::size_t textLen, std::size_t fields, std::size_t fieldLen) {
  MemoryWriter w;
  w.WriteU8(7);
  w.WriteU8(0);
  w.WriteString(std::string(textLen, 't'));
  // The field count uses the same length prefix as the strings, so counts over 254 take more than
  // one byte.
  w.WriteLength(fields);
  for (std::size_t i = 0; i < fields; ++i) w.WriteString(std::string(fieldLen, 'f'));
  return w.Data();
}

TEST(NetMsg, DecodeLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  // The header is type 7, result 0, an empty text and a field count of 1.
  const std::string oneFieldHeader = Bytes({7, 0, 0, 1});
  const Case cases[] = {
      {"text of 4095", RecordBytes(4095, 0, 0), true},
      {"text of 4096", RecordBytes(4096, 0, 0), false},
      {"field of 4095", RecordBytes(0, 1, 4095), true},
      {"field of 4096", RecordBytes(0, 1, 4096), false},
      {"16383 fields", RecordBytes(0, 16383, 0), true},
      {"16384 fields", RecordBytes(0, 16384, 0), false},
      {"negative count", Bytes({7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), false},
      {"huge count, no fields", Bytes({7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), false},
      {"negative field length", oneFieldHeader + Bytes({0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80}), false},
      {"field cut short", oneFieldHeader + Bytes({5, 'a', 'b'}), false},
      {"count missing", Bytes({7, 0, 0}), false},
      {"fewer fields than counted", RecordBytes(0, 3, 2).substr(0, 4 + 3 + 3), false},
  };
  for (const auto& c : cases) {
    // The type, text and field set beforehand let each failing case show that all three survive
    // unchanged.
    CNetMsg msg(9);
    msg.text = "before";
    msg.Add("kept");
    MemoryReader r(c.bytes);
    EXPECT_EQ(msg.Decode(r), c.ok) << c.what;
    if (!c.ok) {
      // Nothing half-read reaches the record.
      EXPECT_EQ(msg.type, 9) << c.what;
      EXPECT_EQ(msg.text, "before") << c.what;
      EXPECT_EQ(msg.Join(","), "kept") << c.what;
    }
  }
}

}  // namespace
}  // namespace kv
