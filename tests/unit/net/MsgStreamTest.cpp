/*
 * Tests the stream that frames records over a link, using scripted links that record what one
 * stream sends and hand those chunks to another stream to read. The fixture pairs a writing stream
 * on peerLink_ with a reading stream on link_: a test writes with peer_, moves the recorded chunks
 * across with Deliver, and reads with stream_. The cases cover how a receive reports the result
 * byte, the texts left by failed sends and receives, the size limits, frames cut short, frames
 * that mix records and raw data, values split across chunks, and how starting a new frame drops
 * what is left of the previous one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptedLink.h"
#include "base/ByteStream.h"
#include "net/CommFile.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"

namespace kv {
namespace {

using test::ScriptedLink;

// Sets the result byte explicitly, because a new CNetMsg starts with result 255, then appends the
// fields in order.
CNetMsg Reply(std::uint8_t type, std::uint8_t result, std::initializer_list<std::string> fields) {
  CNetMsg msg(type);
  msg.result = result;
  msg.AddSeveral(fields);
  return msg;
}

class MsgStreamTest : public ::testing::Test {
 protected:
  // Sends msg as one frame from a peer and queues its chunks for the receiver.
  void PeerSends(CNetMsg msg) {
    // Only the chunks this send adds are delivered, so frames handed over by earlier calls in the
    // same test are not delivered twice.
    const std::size_t before = peerLink_.sent.size();
    ASSERT_EQ(peer_.SendMsg(msg, true, true), 0);
    for (std::size_t i = before; i < peerLink_.sent.size(); ++i) link_.Deliver(peerLink_.sent[i]);
  }

  // Sends reply as one frame and reads it on a fresh connection.
  int ReceiveFresh(CNetMsg reply, CNetMsg& msg) {
    // Each call uses new links and streams, so a frame that fails to read cannot leave buffered
    // bytes that affect the next case; all sent bytes arrive as one delivery.
    ScriptedLink out, in;
    CMsgStream sender(out, proto_);
    EXPECT_EQ(sender.SendMsg(reply, true, true), 0);
    in.Deliver(out.SentBytes());
    CMsgStream receiver(in, proto_);
    return receiver.RecvMsg(msg, true);
  }

  // Both streams use the same constants, so each can read the other's frame headers; the links are
  // declared before the streams that hold them because members are built in declaration order.
  ProtocolConstants proto_ = ProtocolConstants::Builtin();
  ScriptedLink peerLink_;
  CMsgStream peer_{peerLink_, proto_};
  ScriptedLink link_;
  CMsgStream stream_{link_, proto_};
};

// The result byte comes back as a signed int, for example 128 gives -128, 254 gives -2 and 255
// gives -1, while msg.result keeps the unsigned byte.
TEST_F(MsgStreamTest, ReceiveReturnsTheResultByteAsSigned) {
  const struct {
    std::uint8_t byte;
    int expected;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {127, 127}, {128, -128}, {254, -2}, {255, -1}};
  for (const auto& c : cases) {
    CNetMsg reply = Reply(6, c.byte, {"f"});
    reply.text = "\xD5\xCA\xBA\xC5\xB2\xBB\xB4\xE6\xD4\xDA";  // the server's own text
    PeerSends(reply);
    CNetMsg msg(6);
    EXPECT_EQ(stream_.RecvMsg(msg, true), c.expected) << int(c.byte);
    EXPECT_EQ(msg.result, c.byte);
    // Even -2 from byte 254 keeps the server's text: the caller cannot tell it from a failure.
    EXPECT_EQ(msg.text, reply.text);
  }
}

TEST_F(MsgStreamTest, TypeZeroPutsNothingOnTheWire) {
  CNetMsg empty(0);
  empty.text = "unchanged";
  empty.Add("ignored");
  EXPECT_EQ(stream_.SendMsg(empty, true, true), 0);
  // Neither form of send buffers anything for type zero, shown by Pending staying at zero.
  EXPECT_EQ(stream_.SendMsg(empty, false, false), 0);
  EXPECT_TRUE(link_.sent.empty());
  EXPECT_EQ(stream_.Writer().Pending(), 0u);
  EXPECT_EQ(empty.text, "unchanged");
}

TEST_F(MsgStreamTest, FailedSendGivesMinus2AndTheSendText) {
  // The scripted link refuses every send until this is cleared.
  link_.failSends = true;
  CNetMsg msg(255);
  EXPECT_EQ(stream_.SendMsg(msg, true, true), -2);
  EXPECT_EQ(msg.text, kMsgSendFailedText);
  // Nothing of the failed frame lingers to corrupt the next one.
  EXPECT_EQ(stream_.Writer().Pending(), 0u);
  link_.failSends = false;
  CNetMsg next(255);
  EXPECT_EQ(stream_.SendMsg(next, true, true), 0);
  ASSERT_EQ(link_.sent.size(), 1u);
  // The recorded chunk is moved into peerLink_.sent and delivered to a new reader; it reads as one
  // whole frame, and the result is -1 because next still carries its initial 255.
  link_.sent.swap(peerLink_.sent);
  ScriptedLink in;
  in.Deliver(peerLink_.sent[0]);
  CMsgStream reader(in, proto_);
  EXPECT_EQ(reader.RecvMsg(next, true), -1);
}

TEST_F(MsgStreamTest, RepliesOverTheLimitsFailWithTheReceiveText) {
  CNetMsg longField = Reply(6, 0, {"ok"});
  longField.Add(std::string(4096, 'x'));  // writing has no limit
  CNetMsg manyFields = Reply(15, 0, {});
  // 16384 fields is one more than a reader takes; writing them still succeeds.
  manyFields.Resize(16384);
  CNetMsg longText = Reply(6, 0, {});
  longText.text.assign(4096, 't');
  for (const CNetMsg* reply : {&longField, &manyFields, &longText}) {
    CNetMsg msg(6);
    EXPECT_EQ(ReceiveFresh(*reply, msg), -2);
    EXPECT_EQ(msg.text, kMsgRecvFailedText);
  }
  // At the limits the same replies are read.
  longField.Set(1, std::string(4095, 'x'));
  manyFields.Resize(16383);
  longText.text.resize(4095);
  for (const CNetMsg* reply : {&longField, &manyFields, &longText}) {
    CNetMsg msg(6);
    EXPECT_EQ(ReceiveFresh(*reply, msg), 0);
    EXPECT_EQ(msg.Count(), reply->Count());
    EXPECT_EQ(msg.text.size(), reply->text.size());
  }
}

TEST_F(MsgStreamTest, PeerGoneMidFrameFailsWithTheReceiveText) {
  CNetMsg reply = Reply(15, 0, {std::string(3000, 'a'), std::string(3000, 'b')});
  ASSERT_EQ(peer_.SendMsg(reply, true, true), 0);
  const std::string wire = peerLink_.SentBytes();
  // The cuts fall at the empty start, inside the header, at 7 (the header size the chunk test
  // below assumes), one byte into the record, at 4096, and one byte short of the end.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{8}, std::size_t{4096}, wire.size() - 1}) {
    ScriptedLink in;
    in.Deliver(wire.substr(0, cut));
    CMsgStream stream(in, proto_);
    CNetMsg msg(15);
    EXPECT_EQ(stream.RecvMsg(msg, true), -2) << cut;
    EXPECT_EQ(msg.text, kMsgRecvFailedText) << cut;
  }
}

TEST_F(MsgStreamTest, OneFrameCarriesSeveralRecordsAndData) {
  CNetMsg reply = Reply(3, 0, {"2026-12-14"});
  ASSERT_EQ(peer_.SendMsg(reply, false, true), 0);
  // Raw data goes straight after the first record. It has no tag, so the reader must take it at
  // the same point, between the first and second RecvMsg.
  ASSERT_TRUE(peer_.Writer().WriteU32(0xC0FFEE));
  for (int i = 0; i < 300; ++i) {
    CNetMsg more = Reply(3, 0, {"sh58" + std::to_string(1000 + i), "-1"});
    ASSERT_EQ(peer_.SendMsg(more, false, false), 0);
  }
  ASSERT_TRUE(peer_.Flush());
  EXPECT_GT(peerLink_.sent.size(), 1u);  // the frame spans several chunks
  for (const auto& chunk : peerLink_.sent) link_.Deliver(chunk);

  CNetMsg msg(3);
  ASSERT_EQ(stream_.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.Get(0), "2026-12-14");
  std::uint32_t data = 0;
  ASSERT_TRUE(stream_.Reader().ReadU32(data));
  EXPECT_EQ(data, 0xC0FFEEu);
  for (int i = 0; i < 300; ++i) {
    // Passing false continues the current frame instead of starting a new one, which would drop
    // what is left of the current one.
    ASSERT_EQ(stream_.RecvMsg(msg, false), 0);
    ASSERT_EQ(msg.Get(0), "sh58" + std::to_string(1000 + i));
  }
}

TEST_F(MsgStreamTest, ValuesCutAcrossChunksReadAsWhenWhole) {
  // Every value of the frame is cut at every place by some chunk size: the reads that take a
  // value straight from the buffered chunk and those that wait for the next chunk agree.
  CNetMsg reply = Reply(100, 0, {std::string("ab\0cd", 5), std::string(20, 'f'), "tail"});
  // The NUL ends what a reader takes as the text, so only the seven 't' bytes come back, and the
  // field "ab\0cd" reads as "ab" in the same way.
  reply.text = std::string(7, 't') + '\0' + "hidden";
  ASSERT_EQ(peer_.SendMsg(reply, false, true), 0);
  ASSERT_TRUE(peer_.Writer().WriteU16(0xBEEF));
  ASSERT_TRUE(peer_.Writer().WriteU32(0xC0FFEE01));
  ASSERT_TRUE(peer_.Writer().WriteF64(-1.5e300));
  ASSERT_TRUE(peer_.Writer().WriteI16(-2));
  ASSERT_TRUE(peer_.Flush());
  const std::string wire = peerLink_.SentBytes();

  for (std::size_t size = 1; size <= 13; ++size) {
    ScriptedLink in;
    // The first chunk is the 7 header bytes, and each later chunk is size bytes, so every chunk
    // size from 1 to 13 cuts the fields and the 2, 4 and 8 byte values at different offsets.
    std::vector<std::size_t> sizes(1, 7);  // the header arrives whole
    for (std::size_t pos = 7; pos < wire.size(); pos += size) sizes.push_back(size);
    in.Deliver(wire, sizes);
    CMsgStream stream(in, proto_);
    CNetMsg msg(0);
    ASSERT_EQ(stream.RecvMsg(msg, true), 0) << size;
    EXPECT_EQ(msg.text, "ttttttt") << size;
    ASSERT_EQ(msg.Count(), 3) << size;
    EXPECT_EQ(msg.Get(0), "ab") << size;
    EXPECT_EQ(msg.Get(1), std::string(20, 'f')) << size;
    EXPECT_EQ(msg.Get(2), "tail") << size;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    double f64 = 0;
    std::int16_t i16 = 0;
    ASSERT_TRUE(stream.Reader().ReadU16(u16) && stream.Reader().ReadU32(u32) &&
                stream.Reader().ReadF64(f64) && stream.Reader().ReadI16(i16))
        << size;
    EXPECT_EQ(u16, 0xBEEF) << size;
    EXPECT_EQ(u32, 0xC0FFEE01u) << size;
    EXPECT_EQ(f64, -1.5e300) << size;
    EXPECT_EQ(i16, -2) << size;
    std::uint8_t more = 0;
    // Reading past the frame's last value fails instead of waiting for more bytes.
    EXPECT_FALSE(stream.Reader().ReadU8(more)) << size;  // the frame is all read
  }
}

TEST_F(MsgStreamTest, UnflushedBytesGoOutBeforeTheNextFrameStarts) {
  CNetMsg first = Reply(101, 0, {"7", "1"});
  CNetMsg second = Reply(101, 0, {"7", "0"});
  ASSERT_EQ(peer_.SendMsg(first, false, true), 0);
  ASSERT_EQ(peer_.SendMsg(second, true, true), 0);
  // Two chunks show that the unflushed first frame went out on its own before the second frame
  // began, not joined with it.
  ASSERT_EQ(peerLink_.sent.size(), 2u);
  link_.datagrams = true;
  for (const auto& chunk : peerLink_.sent) link_.Deliver(chunk);
  CNetMsg msg(0);
  ASSERT_EQ(stream_.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.Get(1), "1");
  ASSERT_EQ(stream_.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.Get(1), "0");
}

TEST_F(MsgStreamTest, NewFrameDropsTheUnreadRestOfTheLastChunk) {
  link_.datagrams = true;
  CNetMsg a = Reply(100, 0, {"a"});
  CNetMsg b = Reply(100, 0, {"b"});
  CNetMsg c = Reply(255, 0, {});
  ASSERT_EQ(peer_.SendMsg(a, false, true), 0);
  // a and b go out together in one chunk because b continues the frame and flushes; c starts a
  // frame of its own.
  ASSERT_EQ(peer_.SendMsg(b, true, false), 0);
  ASSERT_EQ(peer_.SendMsg(c, true, true), 0);
  for (const auto& chunk : peerLink_.sent) link_.Deliver(chunk);
  CNetMsg msg(0);
  ASSERT_EQ(stream_.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.Get(0), "a");
  // Starting a frame here skips the unread record b, so the next record read is c.
  ASSERT_EQ(stream_.RecvMsg(msg, true), 0);
  EXPECT_EQ(msg.type, 255);
}

}  // namespace
}  // namespace kv
