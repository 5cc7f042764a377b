// Arbitrary bytes as a stored file: whatever follows the "compress33" tag must
// unwrap exactly or give no data, without reading or allocating beyond bounds.
#include <cstring>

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

    MemoryFile file(bytes, int(total));
    if (MemoryFile::IsCompressed(file.GetData(), unsigned(file.GetSize()))) {
        file.Uncompress(file.GetData(), unsigned(file.GetSize()));
        if (file.GetSize() < 0 || (file.GetSize() && !file.GetData())) __builtin_trap();
        char token[256];
        while (file.HasData()) file.ReadToken(token, 256);
    }
    return 0;
}
