/*
 * Checks the frame scrambling and buffering beneath message sending over a scripted link. Each
 * frame begins with a 7-byte header of random bytes, check bytes and two markers, and every later
 * byte is XORed with one key picked from the key table. CMsgStream sends and receives messages
 * through CCommFile, while CCommWriter and CCommReader buffer bytes in 4096-byte blocks over it.
 * CheckScrambledFrame reads a sent frame the way a peer would, to confirm the header rules and the
 * key. The tests then vary chunking, constants and corruption to show which failures are reported
 * and how.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ScriptedLink.h"
#include "base/ByteStream.h"
#include "net/CommFile.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"
#include "platform/Random.h"

namespace kv {
namespace {

using test::ScriptedLink;

std::uint8_t U(char c) { return static_cast<std::uint8_t>(c); }

// The plain bytes of a frame holding one record: header with the markers, then the record.
std::string PlainFrame(const CNetMsg& msg, std::uint8_t m1, std::uint8_t m2) {
  MemoryWriter w;
  // The five zero bytes are not what goes on the wire, which is why comparisons start at byte 7.
  const std::uint8_t header[7] = {0, 0, 0, 0, 0, m1, m2};
  w.WriteBytes(header, 7);
  msg.Encode(w);
  return w.Data();
}

CNetMsg BigRecord(int fields, std::size_t fieldLen) {
  // Type 15 with result 0 and fields of repeated letters, so fields and fieldLen set the frame's
  // size.
  CNetMsg msg(15);
  msg.result = 0;
  msg.text = "catalogue";
  for (int i = 0; i < fields; ++i)
    msg.Add(std::string(fieldLen, static_cast<char>('a' + i % 26)));
  return msg;
}

// Checks one sent frame against the wire rules from the outside, as a peer would read it, and
// returns the frame's key.
std::uint8_t CheckScrambledFrame(const std::vector<std::string>& chunks, const std::string& plain,
                                 const ProtocolConstants& p) {
  EXPECT_GE(chunks.at(0).size(), 7u);
  const std::string& first = chunks[0];
  const std::uint8_t b0 = U(first[0]), b1 = U(first[1]), b2 = U(first[2]), b3 = U(first[3]),
                     b4 = U(first[4]);
  // Bytes 0 and 3 are free, and bytes 4, 2 and 1 are derived from them and the constants, so a
  // receiver can check all five.
  EXPECT_EQ(b4, b0 ^ p.c0);
  EXPECT_EQ(b2, b3 ^ p.c1);
  EXPECT_EQ(b1, b2 ^ b4 ^ p.c2);
  EXPECT_EQ(U(first[5]), p.m1);
  EXPECT_EQ(U(first[6]), p.m2);
  // The key index XORs bytes 0, 1 and 3, and reducing it modulo the table size picks one key byte.
  const std::uint8_t key = p.keyTable[(b0 ^ b1 ^ b3) % p.keyTable.size()];
  std::size_t pos = 7;
  // The key runs across chunk boundaries without restarting, and pos must end at the plain frame's
  // length.
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    for (std::size_t i = (c == 0 ? 7 : 0); i < chunks[c].size(); ++i, ++pos) {
      if (U(chunks[c][i]) != (U(plain.at(pos)) ^ key)) {
        ADD_FAILURE() << "chunk " << c << " byte " << i << " not XORed with the frame key";
        return key;
      }
    }
  }
  EXPECT_EQ(pos, plain.size());
  return key;
}

class Scramble : public ::testing::Test {
 protected:
  // A fixed seed makes the random header bytes the same on every run.
  Scramble() { SeedRandom(20261214); }

  ProtocolConstants proto_ = ProtocolConstants::Builtin();
  ScriptedLink out_;
  ScriptedLink in_;
};

TEST_F(Scramble, FrameOverSeveralChunksKeysTheFirstAndXorsTheRestWhole) {
  CMsgStream sender(out_, proto_);
  // Three 4000-byte fields plus headers exceed 8192 bytes, so the frame goes out as two full
  // chunks and a remainder.
  CNetMsg msg = BigRecord(3, 4000);  // about 12000 bytes: three chunks
  ASSERT_EQ(sender.SendMsg(msg, true, true), 0);

  ASSERT_EQ(out_.sent.size(), 3u);
  EXPECT_EQ(out_.sent[0].size(), 4096u);
  EXPECT_EQ(out_.sent[1].size(), 4096u);
  const std::uint8_t key = CheckScrambledFrame(out_.sent, PlainFrame(msg, proto_.m1, proto_.m2), proto_);
  EXPECT_EQ(sender.File().SendKey(), key);
}

TEST_F(Scramble, HeaderRandomBytesAreNeverZeroOrFF) {
  CMsgStream sender(out_, proto_);
  std::set<int> firsts, keys;
  for (int i = 0; i < 3000; ++i) {
    CNetMsg msg(255);
    ASSERT_EQ(sender.SendMsg(msg, true, true), 0);
    const std::string& frame = out_.sent.back();
    for (int at : {0, 3}) {
      // Over 3000 frames, bytes 0 and 3 must stay within 1 to 254.
      ASSERT_GE(U(frame[at]), 1) << "frame " << i;
      ASSERT_LE(U(frame[at]), 254) << "frame " << i;
    }
    firsts.insert(U(frame[0]));
    keys.insert(sender.File().SendKey());
  }
  EXPECT_GT(firsts.size(), 200u);
  EXPECT_TRUE(firsts.count(1) && firsts.count(254));
  // Byte 1 folds bytes 0 and 3 back out, so the key follows from C0 ^ C1 ^ C2 alone: it changes
  // with the connection's constants, not with the random bytes.
  EXPECT_EQ(keys, (std::set<int>{proto_.keyTable[(proto_.c0 ^ proto_.c1 ^ proto_.c2) % proto_.keyTable.size()]}));
}

TEST_F(Scramble, ReaderDescramblesWhateverTheChunkBoundaries) {
  CMsgStream sender(out_, proto_);
  CNetMsg msg = BigRecord(4, 1500);
  ASSERT_EQ(sender.SendMsg(msg, true, true), 0);
  const std::string wire = out_.SentBytes();

  // Each list gives the sizes of successive deliveries. The reader must buffer across them and
  // descramble the whole frame with one key.
  const std::vector<std::vector<std::size_t>> splits = {
      {},                       // one piece, read at most 4096 at a time
      {7},                      // the bare header first
      {7, 1, 1, 1, 2, 3, 5, 8}, // tiny later chunks
      {9, 4096, 13, 4000},
      {4095, 1, 2},
      {100, 100, 100, 100, 100, 100, 100, 100, 100},
  };
  for (const auto& sizes : splits) {
    ScriptedLink in;
    in.Deliver(wire, sizes);
    CMsgStream receiver(in, proto_);
    CNetMsg back(0);
    ASSERT_EQ(receiver.RecvMsg(back, true), 0) << "split of " << sizes.size() << " sizes";
    EXPECT_EQ(back.text, "catalogue");
    EXPECT_EQ(back.Join("|"), msg.Join("|"));
    EXPECT_EQ(receiver.File().RecvKey(), sender.File().SendKey());
  }

  // Byte-by-byte after the header is the extreme of the same rule.
  ScriptedLink in;
  in.Deliver(wire.substr(0, 7));
  for (std::size_t i = 7; i < wire.size(); ++i) in.Deliver(wire.substr(i, 1));
  CMsgStream receiver(in, proto_);
  CNetMsg back(0);
  ASSERT_EQ(receiver.RecvMsg(back, true), 0);
  EXPECT_EQ(back.Join("|"), msg.Join("|"));
}

TEST_F(Scramble, FirstChunkShorterThanTheHeaderFailsBothWays) {
  CCommFile file(out_, proto_);
  std::uint8_t six[6] = {};
  // Before a frame is keyed, a chunk shorter than the 7-byte header is refused: nothing is sent
  // and the key stays 0.
  EXPECT_FALSE(file.Write(six, 6));
  EXPECT_TRUE(out_.sent.empty());
  EXPECT_EQ(file.SendKey(), 0);
  std::uint8_t seven[7] = {0, 0, 0, 0, 0, 1, 2};
  EXPECT_TRUE(file.Write(seven, 7));
  // Once keyed, a short chunk continues the frame.
  EXPECT_TRUE(file.Write(six, 3));

  CMsgStream sender(out_, proto_);
  CNetMsg msg(5);
  ASSERT_EQ(sender.SendMsg(msg, true, true), 0);
  // The first receive holds only six bytes, so the header cannot be checked, and RecvMsg returns
  // -2 with the failure text.
  in_.Deliver(out_.sent.back(), {6});
  CMsgStream receiver(in_, proto_);
  CNetMsg back(0);
  EXPECT_EQ(receiver.RecvMsg(back, true), -2);
  EXPECT_EQ(back.text, kMsgRecvFailedText);
}

TEST_F(Scramble, EachHeaderCheckIsEnforced) {
  CMsgStream sender(out_, proto_);
  CNetMsg msg(5);
  msg.Add("x");
  ASSERT_EQ(sender.SendMsg(msg, true, true), 0);
  const std::string good = out_.sent.back();
  for (int at : {0, 1, 2, 3, 4}) {
    std::string bad = good;
    // Flipping bit 0x10 in any of the first five bytes breaks one of the XOR relations.
    bad[at] = static_cast<char>(bad[at] ^ 0x10);
    ScriptedLink in;
    in.Deliver(bad);
    CMsgStream receiver(in, proto_);
    CNetMsg back(0);
    EXPECT_EQ(receiver.RecvMsg(back, true), -2) << "byte " << at;
    EXPECT_EQ(back.text, kMsgRecvFailedText) << "byte " << at;
  }
  // A marker that differs fails the receive but leaves the record's text alone.
  for (int at : {5, 6}) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    ScriptedLink in;
    in.Deliver(bad);
    CMsgStream receiver(in, proto_);
    CNetMsg back(0);
    back.text = "mine";
    EXPECT_EQ(receiver.RecvMsg(back, true), -2);
    EXPECT_EQ(back.text, "mine");
  }
}

TEST_F(Scramble, BothEndsMustShareConstantsAndKeyTable) {
  ProtocolConstants other = proto_;
  // A different key table, constants and markers, used by both ends.
  other.keyTable = {0x01, 0x80, 0xFF};
  other.c0 = 1;
  other.c1 = 2;
  other.c2 = 3;
  other.m1 = 'k';
  other.m2 = 'v';

  CNetMsg msg(2);
  msg.AddSeveral({"mutex", "1.0"});
  CMsgStream a(out_, other);
  ASSERT_EQ(a.SendMsg(msg, true, true), 0);
  CheckScrambledFrame(out_.sent, PlainFrame(msg, 'k', 'v'), other);

  in_.Deliver(out_.SentBytes());
  CMsgStream same(in_, other);
  CNetMsg back(0);
  EXPECT_EQ(same.RecvMsg(back, true), -1);  // a request carries the initial result 255
  EXPECT_EQ(back.Join(","), "mutex,1.0");

  ScriptedLink in2;
  in2.Deliver(out_.SentBytes());
  CMsgStream builtin(in2, proto_);
  // The built-in constants reject the same bytes with -2.
  EXPECT_EQ(builtin.RecvMsg(back, true), -2);
}

TEST_F(Scramble, ConnectionConstantsTakeEffectFromTheNextFrame) {
  CMsgStream sender(out_, proto_);
  in_.datagrams = true;
  CMsgStream receiver(in_, proto_);
  CNetMsg msg(3);
  msg.result = 0;

  ASSERT_EQ(sender.SendMsg(msg, true, true), 0);
  // The arguments land in c1, m1, c2, m2 and c0 in that order, as replaced shows.
  sender.SetConnectionConstants(11, 22, 33, 44, 55);
  ASSERT_EQ(sender.SendMsg(msg, true, true), 0);
  ProtocolConstants replaced = proto_;
  replaced.c1 = 11;
  replaced.m1 = 22;
  replaced.c2 = 33;
  replaced.m2 = 44;
  replaced.c0 = 55;
  ASSERT_EQ(out_.sent.size(), 2u);
  CheckScrambledFrame({out_.sent[0]}, PlainFrame(msg, proto_.m1, proto_.m2), proto_);
  CheckScrambledFrame({out_.sent[1]}, PlainFrame(msg, 22, 44), replaced);

  in_.Deliver(out_.sent[0]);
  in_.Deliver(out_.sent[1]);
  // Frame 1 is delivered twice: once to fail under the initial constants, and once to succeed
  // after the receiver switches.
  in_.Deliver(out_.sent[1]);
  CNetMsg back(0);
  ASSERT_EQ(receiver.RecvMsg(back, true), 0);
  EXPECT_EQ(receiver.RecvMsg(back, true), -2);  // still on the initial constants
  receiver.SetConnectionConstants(11, 22, 33, 44, 55);
  EXPECT_EQ(receiver.RecvMsg(back, true), 0);
}

TEST(CommBuffers, WriterHandsDownFullBuffersOnlyWhenMoreArrives) {
  ScriptedLink link;
  CCommFile file(link, ProtocolConstants::Builtin());
  CCommWriter writer(file);
  const std::string block(4096, 'b');
  // A full buffer is held back rather than sent, and goes out only when a further byte needs room.
  ASSERT_TRUE(writer.WriteBytes(block.data(), block.size()));
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(writer.Pending(), 4096u);
  ASSERT_TRUE(writer.WriteBytes("c", 1));
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0].size(), 4096u);
  ASSERT_TRUE(writer.Flush());
  // The first Flush sends the one pending byte, and the second finds nothing and sends no empty
  // chunk.
  ASSERT_TRUE(writer.Flush());  // nothing left: no empty chunk
  EXPECT_EQ(link.sent.size(), 2u);

  link.failSends = true;
  ASSERT_TRUE(writer.WriteBytes("d", 1));
  // A failed send still empties the buffer.
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.Pending(), 0u);  // the failed chunk is not sent again later
}

TEST(CommBuffers, ReaderRefillsAtMost4096AndFailsOnAClosedPeer) {
  ScriptedLink sender;
  CMsgStream out(sender, ProtocolConstants::Builtin());
  CNetMsg msg = BigRecord(2, 3000);
  ASSERT_EQ(out.SendMsg(msg, true, true), 0);
  const std::string wire = sender.SentBytes();

  ScriptedLink link;
  link.Deliver(wire);
  CCommFile file(link, ProtocolConstants::Builtin());
  CCommReader reader(file);
  std::string got(wire.size(), '\0');
  // Ten bytes cost one receive of 4096, leaving 4086 buffered, and the rest of the frame needs
  // exactly one more receive.
  ASSERT_TRUE(reader.ReadBytes(&got[0], 10));
  EXPECT_EQ(link.receives, 1);
  EXPECT_EQ(reader.Buffered(), 4086u);
  ASSERT_TRUE(reader.ReadBytes(&got[10], wire.size() - 10));
  EXPECT_EQ(link.receives, 2);
  // Past the header the reader returns descrambled bytes equal to the plain frame, so the markers
  // given to PlainFrame do not matter from byte 7 on.
  EXPECT_EQ(got.substr(7), PlainFrame(msg, 0, 0).substr(7));
  // The peer is gone: the next read fails instead of waiting or inventing bytes.
  char more;
  EXPECT_FALSE(reader.ReadBytes(&more, 1));
}

}  // namespace
}  // namespace kv
