#include "host/png.h"

#include <algorithm>
#include <queue>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/palette.h"

namespace host {
namespace {

// ---- Checksums -------------------------------------------------------------

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// ---- Deflate ---------------------------------------------------------------

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kWindow = 32768;
// How many earlier places with the same three bytes are tried for a match.
constexpr int kMaxChain = 128;
// A match this long is taken without looking one byte further for a longer one.
constexpr int kLazyEnough = 64;
// Symbols gathered into one block.
constexpr size_t kBlockSymbols = 1 << 16;

constexpr int kLiteralCodes = 286;  // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int kDistanceCodes = 30;
constexpr int kEndOfBlock = 256;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code lengths' own code lengths are sent.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

int LengthCode(int length) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  return code;
}
int DistanceCode(int distance) {
  int code = 29;
  while (kDistanceBase[code] > distance) --code;
  return code;
}

// A literal byte (distance 0), or a match of `value` bytes `distance` back.
struct Symbol {
  uint16_t value;
  uint16_t distance;
};

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // The low `count` bits of `bits`, first bit first.
  void Put(uint32_t bits, int count) {
    buffer_ |= static_cast<uint64_t>(bits) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_ += static_cast<char>(buffer_ & 0xFF);
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  void AlignToByte() {
    if (filled_ > 0) Put(0, 8 - filled_);
  }

 private:
  std::string& out_;
  uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The lengths of a Huffman code for `freq`, none longer than `limit`.
// Every symbol with a frequency gets a code; at least two symbols get one,
// so that the code is complete (as inflaters ask of every code they read).
// Where the plain code is too deep, the frequencies are halved until it fits.
std::vector<uint8_t> CodeLengths(std::vector<uint32_t> freq, int limit) {
  size_t used = static_cast<size_t>(std::count_if(freq.begin(), freq.end(), [](uint32_t f) { return f > 0; }));
  for (size_t i = 0; used < 2 && i < freq.size(); ++i) {
    if (freq[i] == 0) {
      freq[i] = 1;
      ++used;
    }
  }
  const size_t n = freq.size();
  std::vector<uint8_t> lengths(n, 0);
  for (;;) {
    // Nodes: the symbols first, then the inner nodes as they are made;
    // ties go to the node made first, so the code is always the same.
    using Entry = std::pair<uint64_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    std::vector<size_t> parent(n, 0);
    for (size_t i = 0; i < n; ++i) {
      if (freq[i] > 0) queue.push({freq[i], i});
    }
    size_t next = n;
    while (queue.size() > 1) {
      const Entry a = queue.top();
      queue.pop();
      const Entry b = queue.top();
      queue.pop();
      parent.push_back(0);
      parent[a.second] = parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    const size_t root = next - 1;
    std::vector<int> depth(parent.size(), 0);
    int deepest = 0;
    for (size_t node = root; node-- > 0;) {
      if (node >= n || freq[node] > 0) {
        depth[node] = depth[parent[node]] + 1;
        if (node < n) deepest = std::max(deepest, depth[node]);
      }
    }
    if (deepest <= limit) {
      for (size_t i = 0; i < n; ++i) lengths[i] = static_cast<uint8_t>(freq[i] > 0 ? depth[i] : 0);
      return lengths;
    }
    for (uint32_t& f : freq) f = f > 0 ? (f + 1) / 2 : 0;
  }
}

// Canonical codes for the lengths, bit-reversed to be sent first bit first.
std::vector<uint16_t> Codes(const std::vector<uint8_t>& lengths) {
  uint16_t count[16] = {};
  for (const uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint16_t next[16] = {};
  uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = static_cast<uint16_t>(code);
  }
  std::vector<uint16_t> codes(lengths.size(), 0);
  for (size_t i = 0; i < lengths.size(); ++i) {
    const int l = lengths[i];
    if (l == 0) continue;
    uint32_t c = next[l]++, reversed = 0;
    for (int b = 0; b < l; ++b) reversed |= ((c >> b) & 1U) << (l - 1 - b);
    codes[i] = static_cast<uint16_t>(reversed);
  }
  return codes;
}

// The code lengths of both codes in the run-length form of a dynamic block's
// header: 0-15 a length, 16 the previous one 3-6 times, 17 and 18 zeros
// 3-10 and 11-138 times; each with its count of repeats.
std::vector<std::pair<uint8_t, uint8_t>> RunLengths(const std::vector<uint8_t>& lengths) {
  std::vector<std::pair<uint8_t, uint8_t>> out;
  for (size_t i = 0; i < lengths.size();) {
    const uint8_t v = lengths[i];
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      for (; run >= 11; run -= std::min<size_t>(run, 138)) {
        out.push_back({18, static_cast<uint8_t>(std::min<size_t>(run, 138) - 11)});
      }
      if (run >= 3) {
        out.push_back({17, static_cast<uint8_t>(run - 3)});
        run = 0;
      }
    } else {
      out.push_back({v, 0});
      --run;
      for (; run >= 3; run -= std::min<size_t>(run, 6))
        out.push_back({16, static_cast<uint8_t>(std::min<size_t>(run, 6) - 3)});
    }
    for (; run > 0; --run) out.push_back({v, 0});
  }
  return out;
}

constexpr int RepeatBits(uint8_t symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

class Deflater {
 public:
  Deflater(std::string_view data, std::string& out) : data_(data), bits_(out), prev_(data.size()) { head_.fill(-1); }

  void Run() {
    const size_t n = data_.size();
    size_t i = 0;
    bool pending = false;  // the match found at i - 1 waits to see whether i has a longer one
    Match prev{};
    while (i < n) {
      const Match cur = InsertAndFind(i);
      if (pending && prev.length >= kMinMatch && cur.length <= prev.length) {
        EmitMatch(prev);
        const size_t end = i - 1 + static_cast<size_t>(prev.length);
        for (size_t j = i + 1; j < end; ++j) Insert(j);
        i = end;
        pending = false;
        continue;
      }
      if (pending) EmitLiteral(i - 1);
      if (cur.length >= kLazyEnough) {
        EmitMatch(cur);
        const size_t end = i + static_cast<size_t>(cur.length);
        for (size_t j = i + 1; j < end; ++j) Insert(j);
        i = end;
        pending = false;
        continue;
      }
      prev = cur;
      pending = true;
      ++i;
    }
    if (pending) EmitLiteral(n - 1);
    FlushBlock(true);
    bits_.AlignToByte();
  }

 private:
  struct Match {
    int length = 0;
    int distance = 0;
  };

  static uint32_t Hash(const char* p) {
    const auto b = [p](int k) { return static_cast<uint32_t>(static_cast<uint8_t>(p[k])); };
    return ((b(0) << 10) ^ (b(1) << 5) ^ b(2)) & 0x7FFF;
  }

  void Insert(size_t pos) {
    if (pos + kMinMatch > data_.size()) return;
    const uint32_t h = Hash(data_.data() + pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int64_t>(pos);
  }

  // The longest match for the bytes at `pos` among the earlier places with
  // the same first three bytes, the nearest first; then `pos` joins them.
  Match InsertAndFind(size_t pos) {
    Match best;
    if (pos + kMinMatch > data_.size()) return best;
    const size_t most = std::min<size_t>(kMaxMatch, data_.size() - pos);
    int64_t candidate = head_[Hash(data_.data() + pos)];
    for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
      const auto from = static_cast<size_t>(candidate);
      if (pos - from > kWindow) break;
      size_t length = 0;
      while (length < most && data_[from + length] == data_[pos + length]) ++length;
      if (static_cast<int>(length) > best.length) {
        best = {static_cast<int>(length), static_cast<int>(pos - from)};
        if (length == most) break;
      }
      candidate = prev_[from];
    }
    Insert(pos);
    if (best.length < kMinMatch) best = {};
    return best;
  }

  void EmitLiteral(size_t pos) { Add({static_cast<uint8_t>(data_[pos]), 0}, 1); }
  void EmitMatch(const Match& m) {
    Add({static_cast<uint16_t>(m.length), static_cast<uint16_t>(m.distance)}, static_cast<size_t>(m.length));
  }
  void Add(Symbol symbol, size_t bytes) {
    symbols_.push_back(symbol);
    block_end_ += bytes;
    if (symbols_.size() >= kBlockSymbols) FlushBlock(false);
  }

  // The block's symbols, in whichever of the three forms is shortest.
  void FlushBlock(bool last) {
    std::vector<uint32_t> lit_freq(kLiteralCodes, 0), dist_freq(kDistanceCodes, 0);
    uint64_t extra_bits = 0;
    for (const Symbol& s : symbols_) {
      if (s.distance == 0) {
        ++lit_freq[s.value];
      } else {
        const int lc = LengthCode(s.value), dc = DistanceCode(s.distance);
        ++lit_freq[static_cast<size_t>(257 + lc)];
        ++dist_freq[static_cast<size_t>(dc)];
        extra_bits += kLengthExtra[lc] + kDistanceExtra[dc];
      }
    }
    ++lit_freq[kEndOfBlock];

    // Dynamic: the two codes and the header that describes them.
    const std::vector<uint8_t> lit_len = CodeLengths(lit_freq, 15);
    const std::vector<uint8_t> dist_len = CodeLengths(dist_freq, 15);
    size_t hlit = kLiteralCodes, hdist = kDistanceCodes;
    while (hlit > 257 && lit_len[hlit - 1] == 0) --hlit;
    while (hdist > 1 && dist_len[hdist - 1] == 0) --hdist;
    std::vector<uint8_t> all(lit_len.begin(), lit_len.begin() + static_cast<std::ptrdiff_t>(hlit));
    all.insert(all.end(), dist_len.begin(), dist_len.begin() + static_cast<std::ptrdiff_t>(hdist));
    const auto runs = RunLengths(all);
    std::vector<uint32_t> cl_freq(19, 0);
    for (const auto& [symbol, repeat] : runs) ++cl_freq[symbol];
    const std::vector<uint8_t> cl_len = CodeLengths(cl_freq, 7);
    size_t hclen = 19;
    while (hclen > 4 && cl_len[kCodeLengthOrder[hclen - 1]] == 0) --hclen;

    uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * hclen + extra_bits;
    for (const auto& [symbol, repeat] : runs)
      dynamic_bits += cl_len[symbol] + static_cast<uint64_t>(RepeatBits(symbol));
    uint64_t fixed_bits = 3 + extra_bits;
    for (size_t i = 0; i < kLiteralCodes; ++i) {
      dynamic_bits += uint64_t{lit_freq[i]} * lit_len[i];
      fixed_bits += uint64_t{lit_freq[i]} * FixedLiteralLength(i);
    }
    for (size_t i = 0; i < kDistanceCodes; ++i) {
      dynamic_bits += uint64_t{dist_freq[i]} * dist_len[i];
      fixed_bits += uint64_t{dist_freq[i]} * 5;
    }
    const size_t raw = block_end_ - block_start_;
    const uint64_t stored_bits = 8 * (raw + 5 * std::max<size_t>(1, (raw + 65534) / 65535)) + 10;

    if (stored_bits < std::min(dynamic_bits, fixed_bits)) {
      WriteStored(last);
    } else if (fixed_bits <= dynamic_bits) {
      bits_.Put(last ? 1 : 0, 1);
      bits_.Put(1, 2);
      std::vector<uint8_t> fixed_lit(288), fixed_dist(kDistanceCodes, 5);
      for (size_t i = 0; i < fixed_lit.size(); ++i) fixed_lit[i] = FixedLiteralLength(i);
      WriteSymbols(fixed_lit, fixed_dist);
    } else {
      bits_.Put(last ? 1 : 0, 1);
      bits_.Put(2, 2);
      bits_.Put(static_cast<uint32_t>(hlit - 257), 5);
      bits_.Put(static_cast<uint32_t>(hdist - 1), 5);
      bits_.Put(static_cast<uint32_t>(hclen - 4), 4);
      for (size_t i = 0; i < hclen; ++i) bits_.Put(cl_len[kCodeLengthOrder[i]], 3);
      const std::vector<uint16_t> cl_codes = Codes(cl_len);
      for (const auto& [symbol, repeat] : runs) {
        bits_.Put(cl_codes[symbol], cl_len[symbol]);
        bits_.Put(repeat, RepeatBits(symbol));
      }
      WriteSymbols(lit_len, dist_len);
    }
    symbols_.clear();
    block_start_ = block_end_;
  }

  static uint8_t FixedLiteralLength(size_t i) { return i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8; }

  void WriteSymbols(const std::vector<uint8_t>& lit_len, const std::vector<uint8_t>& dist_len) {
    const std::vector<uint16_t> lit_codes = Codes(lit_len), dist_codes = Codes(dist_len);
    for (const Symbol& s : symbols_) {
      if (s.distance == 0) {
        bits_.Put(lit_codes[s.value], lit_len[s.value]);
        continue;
      }
      const int lc = LengthCode(s.value), dc = DistanceCode(s.distance);
      bits_.Put(lit_codes[static_cast<size_t>(257 + lc)], lit_len[static_cast<size_t>(257 + lc)]);
      bits_.Put(static_cast<uint32_t>(s.value - kLengthBase[lc]), kLengthExtra[lc]);
      bits_.Put(dist_codes[static_cast<size_t>(dc)], dist_len[static_cast<size_t>(dc)]);
      bits_.Put(static_cast<uint32_t>(s.distance - kDistanceBase[dc]), kDistanceExtra[dc]);
    }
    bits_.Put(lit_codes[kEndOfBlock], lit_len[kEndOfBlock]);
  }

  // The block's bytes as they are, in pieces of at most 65535.
  void WriteStored(bool last) {
    size_t at = block_start_;
    do {
      const size_t n = std::min<size_t>(65535, block_end_ - at);
      const bool final_piece = last && at + n == block_end_;
      bits_.Put(final_piece ? 1 : 0, 1);
      bits_.Put(0, 2);
      bits_.AlignToByte();
      bits_.Put(static_cast<uint32_t>(n), 16);
      bits_.Put(static_cast<uint32_t>(~n & 0xFFFF), 16);
      for (size_t k = 0; k < n; ++k) bits_.Put(static_cast<uint8_t>(data_[at + k]), 8);
      at += n;
    } while (at < block_end_);
  }

  std::string_view data_;
  BitWriter bits_;
  std::array<int64_t, 1 << 15> head_;  // the latest place of each hash
  std::vector<int64_t> prev_;          // the place before it with the same hash
  std::vector<Symbol> symbols_;
  size_t block_start_ = 0, block_end_ = 0;  // the bytes the gathered symbols stand for
};

void PutBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png += type;
  png += data;
  PutBigEndian(png, Crc32(std::string_view(png).substr(start)));
}

void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("a PNG needs at least one pixel");
}

// The PNG of the image data `raw` (its rows, each after its filter byte),
// whose header gives the bit depth and colour type `depth_and_type`, with
// the palette `colours` where it has one.
std::string Png(int width, int height, const char* depth_and_type, const std::string& raw, const std::string& colours) {
  std::string header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header += std::string(depth_and_type, 2) + std::string("\x00\x00\x00", 3);  // deflate, no filter choice, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "sRGB", std::string(1, '\0'));  // the colours are sRGB, perceptual intent
  if (!colours.empty()) Chunk(png, "PLTE", colours);
  Chunk(png, "IDAT", ZlibCompress(raw));
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace

uint32_t Crc32(std::string_view data, uint32_t crc) {
  crc = ~crc;
  for (const char c : data) crc = kCrcTable[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(std::string_view data) {
  uint32_t a = 1, b = 0;
  // 5552 bytes is the most that can be summed before b needs reducing.
  for (size_t at = 0; at < data.size(); at += 5552) {
    const size_t end = std::min(data.size(), at + 5552);
    for (size_t i = at; i < end; ++i) {
      a += static_cast<uint8_t>(data[i]);
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

std::string ZlibCompress(std::string_view data) {
  std::string out = "\x78\x9C";  // deflate with a 32 KB window, no dictionary
  Deflater(data, out).Run();
  PutBigEndian(out, Adler32(data));
  return out;
}

std::string IndexedPng(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& palette) {
  CheckSize(width, height);
  // Each row: filter type 0 (none), then two pixels a byte, the left one in
  // the high half. Pictures of few colours compress best unfiltered.
  const size_t stride = (static_cast<size_t>(width) + 1) / 2;
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (stride + 1));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    raw += '\0';
    for (int x = 0; x < width; x += 2) {
      const int left = row[x] & 0x0F, right = x + 1 < width ? row[x + 1] & 0x0F : 0;
      raw += static_cast<char>(left << 4 | right);
    }
  }
  std::string colours;
  for (const uint32_t rgb : palette) {
    for (int shift = 16; shift >= 0; shift -= 8) colours += static_cast<char>((rgb >> shift) & 0xFF);
  }
  return Png(width, height, "\x04\x03", raw, colours);  // 4 bits, palette
}

std::string ScreenPng(const uint8_t* values, int height, uint8_t background) {
  return IndexedPng(values, kScreenWidth, height, pc::ShownColours(background));
}

std::string RgbaPng(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 16>& palette) {
  CheckSize(width, height);
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (4 * static_cast<size_t>(width) + 1));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = palette[row[x] & 0x0F];
      for (int shift = 16; shift >= 0; shift -= 8) raw += static_cast<char>((rgb >> shift) & 0xFF);
      raw += '\xFF';
    }
  }
  return Png(width, height, "\x08\x06", raw, "");  // 8 bits a channel, RGBA
}

}  // namespace host
