#include "game/shell/ProfileFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/MemoryFile.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ShellTextFiles.h"
#include "platform/AtomicFile.h"

namespace {
// Past the whitespace; true when a token follows.
bool AtToken(MemoryFile& file)
{
    while (file.HasData() && *file.GetCursor() <= ' ') file.Skip(1);
    return file.HasData();
}

constexpr int kMaxDamagedCopies = 100;
}  // namespace

ProfilesPayload ReadProfilesPayload(const uint8_t* data, size_t size)
{
    ProfilesPayload out;
    if (!data || size > size_t(INT32_MAX)) {
        out.damaged = data != nullptr;
        return out;
    }
    auto* copy = new uint8_t[size ? size : 1];
    std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    uint32_t count = 0;
    if (!file.ReadExact(&count, 4)) {
        out.damaged = true;
        return out;
    }
    // Records are made as their bytes arrive, never from the count alone.
    for (uint32_t i = 0; i < count; ++i) {
        auto profile = std::make_unique<DFProfile>();
        if (!profile->Read(file)) {
            out.damaged = true;
            return out;
        }
        out.profiles.push_back(std::move(profile));
    }
    int32_t hasSnapshot = 0;
    if (!file.ReadExact(&out.current, 4) || !file.ReadExact(&hasSnapshot, 4) ||
        (hasSnapshot != 0 && hasSnapshot != 1)) {
        out.damaged = true;
        return out;
    }
    if (hasSnapshot == 1) {
        // A saved game of no bytes cannot be a game: it is dropped as broken.
        if (file.GetRemaining() == 0) {
            out.damaged = true;
            return out;
        }
        out.hasSnapshot = true;
        out.snapshot.assign(file.GetCursor(), file.GetCursor() + file.GetRemaining());
    }
    return out;
}

void WriteProfilesPayload(MemoryFile& file, const std::vector<DFProfile*>& profiles, int32_t current,
                          const uint8_t* snapshot, size_t snapshotSize)
{
    const uint32_t count = uint32_t(profiles.size());
    file.Write(&count, 4);
    for (const DFProfile* profile : profiles) profile->Write(file);
    file.Write(&current, 4);
    const int32_t hasSnapshot = snapshot && snapshotSize > 0 ? 1 : 0;
    file.Write(&hasSnapshot, 4);
    if (hasSnapshot) file.Write(snapshot, int(snapshotSize));
}

std::vector<std::vector<uint8_t>> ReadMissionAdjacency(MemoryFile& file)
{
    std::vector<std::vector<uint8_t>> records;
    char token[256];
    while (AtToken(file)) {
        token[0] = '\0';
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "end_file") == 0) break;
        std::vector<uint8_t> record;
        const int count = AtToken(file) ? ReadDecimalToken(file) : 0;
        for (int i = 0; i < count && AtToken(file); ++i) {
            const int mission = ReadDecimalToken(file);
            if (mission >= 1 && mission <= 256) record.push_back(uint8_t(mission - 1));
        }
        records.push_back(std::move(record));
    }
    return records;
}

PlayerFileState ReadPlayerFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return PlayerFileState::kMissing;
    if (ec || status.type() != std::filesystem::file_type::regular ||
        (status.permissions() & std::filesystem::perms::owner_read) == std::filesystem::perms::none)
        return PlayerFileState::kUnreadable;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > maxSize) return PlayerFileState::kUnreadable;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return errno == ENOENT ? PlayerFileState::kMissing : PlayerFileState::kUnreadable;
    bytes.resize(size_t(size));
    const size_t got = size ? std::fread(bytes.data(), 1, bytes.size(), in) : 0;
    // One byte more than the size said means the file grew meanwhile.
    const bool whole = got == bytes.size() && std::fgetc(in) == EOF && !std::ferror(in);
    std::fclose(in);
    if (!whole) {
        bytes.clear();
        return PlayerFileState::kUnreadable;
    }
    return PlayerFileState::kRead;
}

std::string KeepDamagedCopy(const std::string& path, const std::vector<uint8_t>& bytes)
{
    for (int n = 0; n <= kMaxDamagedCopies; ++n) {
        const std::string name = path + ".damaged" + (n ? "." + std::to_string(n) : "");
        std::error_code ec;
        if (std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found) continue;
        return WriteFileAtomically(name, bytes.data(), bytes.size()) ? name : "";
    }
    return "";
}

void RemoveStaleTemporary(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(AtomicTempPath(path), ec);
}
