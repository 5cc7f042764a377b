#include "core/Compress33.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

bool StoredSizePlausible(size_t compressedLength, uint32_t storedSize)
{
    if (storedSize > kMaxUncompressedSize) return false;
    return uint64_t(storedSize) <= uint64_t(compressedLength) * 1032u + 64u;
}

uint8_t* InflateStored(const uint8_t* src, size_t srcLength, uint32_t storedSize, bool exact, int* outLength)
{
    if (outLength) *outLength = 0;
    if (!src && srcLength) return nullptr;
    if (!StoredSizePlausible(srcLength, storedSize)) return nullptr;
    uint8_t* out = new (std::nothrow) uint8_t[storedSize ? storedSize : 1];
    if (!out) return nullptr;
    uLongf length = storedSize;
    if (uncompress(out, &length, src, uLong(srcLength)) != Z_OK || (exact && length != storedSize)) {
        delete[] out;
        return nullptr;
    }
    if (outLength) *outLength = int(length);
    return out;
}

bool HasCompressTag(const void* data, size_t size)
{
    return data && size >= size_t(kCompressHeaderLength) && std::memcmp(data, kCompressTag, kCompressTagLength) == 0;
}

bool HasDamagedCompressTag(const void* data, size_t size)
{
    if (!data || size < size_t(kCompressHeaderLength)) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int changed = 0;
    for (int i = 0; i < kCompressTagLength; ++i) changed += bytes[i] != uint8_t(kCompressTag[i]) ? 1 : 0;
    return changed == 1;
}

namespace {

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool WriteHeader(std::FILE* f, size_t n)
{
    uint8_t header[kCompressHeaderLength];
    std::memcpy(header, kCompressTag, kCompressTagLength);
    PutLE32(header + kCompressTagLength, uint32_t(n));
    return std::fwrite(header, 1, sizeof header, f) == sizeof header;
}

// A zlib stream of stored (uncompressed) deflate blocks, written piecewise so
// it needs no memory: it is the fallback when compression itself failed.
bool WriteStoredStream(std::FILE* f, const uint8_t* data, size_t n)
{
    const uint8_t zlibHeader[2] = {0x78, 0x01};
    if (std::fwrite(zlibHeader, 1, 2, f) != 2) return false;
    size_t done = 0;
    do {
        const size_t chunk = n - done > 65535 ? 65535 : n - done;
        const bool final = done + chunk == n;
        const uint8_t block[5] = {uint8_t(final ? 1 : 0), uint8_t(chunk), uint8_t(chunk >> 8), uint8_t(~chunk),
                                  uint8_t(~chunk >> 8)};
        if (std::fwrite(block, 1, 5, f) != 5) return false;
        if (chunk && std::fwrite(data + done, 1, chunk, f) != chunk) return false;
        done += chunk;
    } while (done < n);
    const uLong adler = adler32(adler32(0, nullptr, 0), data, uInt(n));
    const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    return std::fwrite(trailer, 1, 4, f) == 4;
}

}  // namespace

uint8_t* UnwrapCompress33(const uint8_t* data, size_t size, int* outLength)
{
    if (outLength) *outLength = 0;
    if (!HasCompressTag(data, size)) return nullptr;
    const uint32_t stored = ReadLE32(data + kCompressTagLength);
    return InflateStored(data + kCompressHeaderLength, size - kCompressHeaderLength, stored, true, outLength);
}

namespace {

// What a stream gives as far as it goes, and whether it reached its end
// (then used counts the input bytes it took).
struct InflatedPrefix {
    std::vector<uint8_t> out;
    bool ended = false;
    size_t used = 0;
};

// Inflates src into at most limit bytes; windowBits as zlib takes them (15 a
// zlib stream, -15 a raw deflate stream).
InflatedPrefix InflatePrefix(const uint8_t* src, size_t srcLength, uint64_t limit, int windowBits)
{
    InflatedPrefix got;
    std::vector<uint8_t>& out = got.out;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return got;
    stream.next_in = const_cast<Bytef*>(src);
    stream.avail_in = uInt(srcLength);
    // The output grows as the stream gives it, so a lying size costs nothing.
    constexpr size_t kStep = 64u << 10;
    int result = Z_OK;
    while (result == Z_OK && out.size() < limit) {
        const size_t before = out.size();
        out.resize(std::min<uint64_t>(before + kStep, limit));
        stream.next_out = out.data() + before;
        stream.avail_out = uInt(out.size() - before);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - stream.avail_out);
        // Damaged data, the input used up, or no progress: what came out stays.
        if (out.size() == before && result == Z_OK) break;
    }
    got.ended = result == Z_STREAM_END;
    got.used = srcLength - stream.avail_in;
    inflateEnd(&stream);
    return got;
}

}  // namespace

std::vector<uint8_t> SalvageCompress33(const uint8_t* data, size_t size, bool* whole, bool* checked)
{
    if (whole) *whole = false;
    if (checked) *checked = false;
    if (!HasCompressTag(data, size) && !HasDamagedCompressTag(data, size)) return {};
    const uint8_t* src = data + kCompressHeaderLength;
    const size_t srcLength = size - kCompressHeaderLength;
    const uint32_t stored = ReadLE32(data + kCompressTagLength);
    // The stream is inflated as far as it goes, whatever the stored size
    // says: that field lies in front of the stream, and damage to it alone
    // leaves the stream whole. The output grows as the stream gives it, up
    // to what the stream could hold.
    const uint64_t bound = std::min<uint64_t>(kMaxUncompressedSize, uint64_t(srcLength) * 1032u + 64u);
    InflatedPrefix got = InflatePrefix(src, srcLength, bound, MAX_WBITS);
    // Nothing at all: the two bytes in front of the deflate data may be all
    // that is damaged. The data behind them count when they inflate to their
    // end and the check after it holds.
    if (got.out.empty() && !got.ended && srcLength > 2) {
        InflatedPrefix raw = InflatePrefix(src + 2, srcLength - 2, bound, -MAX_WBITS);
        const size_t checkAt = 2 + raw.used;
        if (raw.ended && checkAt + 4 <= srcLength) {
            const uLong adler = adler32(adler32(0, nullptr, 0), raw.out.data(), uInt(raw.out.size()));
            const uint8_t* check = src + checkAt;
            const uLong stated = uLong(check[0]) << 24 | uLong(check[1]) << 16 | uLong(check[2]) << 8 | check[3];
            if (adler == stated) got = std::move(raw);
        }
    }
    // zlib reports the end only when the check after it holds: the stream
    // vouches for all it gave. Without that, what came out is no more than
    // the stored size.
    std::vector<uint8_t> out = std::move(got.out);
    if (!got.ended && out.size() > stored) out.resize(stored);
    if (whole) *whole = out.size() == stored;
    if (checked) *checked = got.ended;
    return out;
}

bool WriteCompress33(std::FILE* f, const uint8_t* data, size_t n)
{
    // Readers refuse wrappers above the cap, so such data go out raw.
    if (n <= kMaxUncompressedSize) {
        // The bound the saved files have always used; zlib's worst case fits in it.
        uLongf bound = uLongf(float(n) * 1.01f + 12.0f);
        std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[bound ? bound : 1]);
        if (packed && compress(packed.get(), &bound, data, uLong(n)) == Z_OK)
            return WriteHeader(f, n) && std::fwrite(packed.get(), 1, bound, f) == bound;
    }
    return WriteRawUnambiguous(f, data, n);
}

bool WriteRawUnambiguous(std::FILE* f, const uint8_t* data, size_t n)
{
    // Data one byte off the tag would be read as a damaged wrapper by the
    // readers that salvage one.
    if (HasCompressTag(data, n) || HasDamagedCompressTag(data, n))
        return WriteHeader(f, n) && WriteStoredStream(f, data, n);
    return std::fwrite(data, 1, n, f) == n;
}
