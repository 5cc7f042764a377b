// Runs the memory file's readers in an order chosen by the input over the rest
// of the input: none may step outside the data or the output buffer.
#include <cstring>

#include "core/MathTypes.h"
#include "core/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > (1u << 16)) return 0;
    const uint8_t* ops = data;
    const size_t opCount = 8;
    const size_t n = size - opCount;
    auto* bytes = new uint8_t[n ? n : 1];
    std::memcpy(bytes, data + opCount, n);
    MemoryFile file(bytes, int(n));

    char out[256] = {};
    char small[64] = {};
    for (int round = 0; round < 64 && file.HasData(); ++round) {
        const uint8_t op = ops[round % opCount];
        switch (op % 8) {
        case 0: file.ReadToken(out, sizeof out); break;
        case 1: file.ReadToken(small, sizeof small); break;
        case 2: file.ReadQuoted(out, sizeof out); break;
        case 3: file.ReadQuoted(small, 1 + op % 16); break;
        case 4: file.SkipPast(op & 0x80 ? '}' : '{', true); break;
        case 5: file.Skip(int(int8_t(op)) * 3); break;
        case 6: {
            D3DXVECTOR3 v;
            file.ReadVector3(&v);
            break;
        }
        case 7: {
            uint8_t raw[300];
            file.Read(raw, op + 20);
            break;
        }
        }
        if (std::memchr(out, 0, sizeof out) == nullptr) __builtin_trap();
    }
    file.Rewind();
    file.Write(data, int(size));
    file.SaveRaw(nullptr);
    return 0;
}
