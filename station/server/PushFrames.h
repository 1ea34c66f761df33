// The datagrams of the push port. Every pushed frame is one datagram of at most 4096 bytes (the
// client reads one datagram per 4096-byte buffer fill and starts every frame afresh), scrambled by
// the same frame stream the client uses, with the protocol's initial constants (a push link never
// changes them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "feed/HqClient.h"
#include "net/NetMsg.h"
#include "net/ProtocolConstants.h"
#include "server/MarketFeed.h"

namespace kv::station {

constexpr std::size_t kMaxDatagram = CHqClient::kMaxDatagram;

// One frame holding msg alone, as a datagram; empty if it would not fit in one.
std::string EncodeDatagram(const CNetMsg& msg, const ProtocolConstants& proto);

// The quote frames of one market tick: wire::PushQuotes messages (the date, and one key per
// record), each followed by its records, packed so that every frame fits in one datagram and no
// key appears twice in a frame. Rounds are kept in order.
std::vector<std::string> BuildQuoteDatagrams(const MarketTick& tick, const ProtocolConstants& proto);

// Reads the record of one datagram (a notice, or anything a client sends). False when the datagram
// is not a frame of this protocol or the record does not decode.
bool DecodeDatagram(const std::uint8_t* data, std::size_t size, const ProtocolConstants& proto, CNetMsg& msg);

}  // namespace kv::station
