// Arbitrary bytes as a stored file: whatever follows the "compress33" tag must
// unwrap exactly or give no data, without reading or allocating beyond bounds.
// What a damaged one (its tag too) salvages is a beginning of the data, no
// longer than the stored size unless the stream's check vouches for it, and
// all of it where the wrapper unwraps.
#include <cstring>
#include <vector>

#include "core/Compress33.h"
#include "core/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // Most inputs get the tag in front so the fuzzer spends its time in the stream.
    const bool addTag = size && (data[0] & 1);
    const size_t total = size + (addTag ? kCompressTagLength : 0);
    auto* bytes = new uint8_t[total ? total : 1];
    if (addTag) std::memcpy(bytes, kCompressTag, kCompressTagLength);
    if (size) std::memcpy(bytes + (addTag ? kCompressTagLength : 0), data, size);

    bool whole = false, checked = false;
    const std::vector<uint8_t> salvaged = SalvageCompress33(bytes, total, &whole, &checked);
    if (HasCompressTag(bytes, total) || HasDamagedCompressTag(bytes, total)) {
        uint32_t stored = 0;
        std::memcpy(&stored, bytes + kCompressTagLength, 4);
        if ((salvaged.size() > stored && !checked) || salvaged.size() > kMaxUncompressedSize) __builtin_trap();
    } else if (!salvaged.empty()) {
        __builtin_trap();
    }
    int unwrappedLength = 0;
    if (uint8_t* unwrapped = UnwrapCompress33(bytes, total, &unwrappedLength)) {
        const bool same = whole && salvaged.size() == size_t(unwrappedLength) &&
            std::memcmp(salvaged.data(), unwrapped, salvaged.size()) == 0;
        delete[] unwrapped;
        if (!same) __builtin_trap();
    }

    MemoryFile file(bytes, int(total));
    if (MemoryFile::IsCompressed(file.GetData(), unsigned(file.GetSize()))) {
        file.Uncompress(file.GetData(), unsigned(file.GetSize()));
        if (file.GetSize() < 0 || (file.GetSize() && !file.GetData())) __builtin_trap();
        char token[256];
        while (file.HasData()) file.ReadToken(token, 256);
    }
    return 0;
}
