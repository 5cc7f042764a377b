#include "game/shell/ProfileFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Compress33.h"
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
    if ((!data && size) || size > size_t(INT32_MAX)) {
        out.damaged = true;
        return out;
    }
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    MemoryFile file(copy, int(size));
    uint32_t count = 0;
    // Too few bytes for the count: the reading stops before the first
    // record, and whatever the payload held is not had.
    if (!file.ReadExact(&count, 4)) {
        out.damaged = out.restUnread = true;
        return out;
    }
    // Per record read, its index among those kept, or -1 for one refused.
    std::vector<int> keptAt;
    // Records are made as their bytes arrive, never from the count alone: a
    // damaged count says nothing of how many pilots there were.
    for (uint32_t i = 0; i < count && !out.restUnread; ++i) {
        auto profile = std::make_unique<DFProfile>();
        switch (profile->Read(file)) {
        case DFProfile::RecordCheck::kAsWritten:
            keptAt.push_back(int(out.profiles.size()));
            out.profiles.push_back(std::move(profile));
            break;
        case DFProfile::RecordCheck::kRejected:
            keptAt.push_back(-1);
            ++out.dropped;
            break;
        case DFProfile::RecordCheck::kUnreadable: out.restUnread = true; break;
        }
    }
    out.damaged = out.dropped > 0 || out.restUnread;
    if (out.restUnread) return out;
    int32_t current = 0;
    int32_t hasSnapshot = 0;
    const bool trailer = file.ReadExact(&current, 4);
    // The current player's place among those kept. An index that names none
    // of the records read is damage (with no record, the game writes 0). The
    // saved game is the current player's: when the index names nobody, or
    // one dropped, it goes to no one (the copy kept aside holds it), and the
    // first player kept becomes current. With no record at all there is
    // nobody to hold it either, though the index 0 is no damage.
    const bool named = trailer && current >= 0 && size_t(current) < keptAt.size();
    const bool currentKept = named && keptAt[size_t(current)] >= 0;
    if (currentKept) out.current = keptAt[size_t(current)];
    if (!named && !(keptAt.empty() && current == 0)) out.damaged = true;
    if (!trailer || !file.ReadExact(&hasSnapshot, 4)) {
        out.damaged = out.restUnread = true;
        return out;
    }
    if (hasSnapshot != 1) {
        // The game writes nothing after 0. Bytes after a flag that is
        // damaged, or after a 0, may be a saved game: it is not played, and
        // the player hears that it was lost.
        if (hasSnapshot != 0 || file.GetRemaining() > 0) out.damaged = true;
        out.savedGameLost = out.damaged && file.GetRemaining() > 0;
        return out;
    }
    // From here on the payload says a saved game follows.
    out.savedGameLost = true;
    // A saved game of no bytes cannot be a game: it is dropped as broken.
    if (file.GetRemaining() == 0) {
        out.damaged = true;
        return out;
    }
    // No player to hold it: it is lost. An index that names nobody, or a
    // player dropped, is damage already. No player at all and the index 0 is
    // how earlier builds of this game wrote the file: no damage, but nobody
    // can continue that game, so it is not kept.
    if (!currentKept) return out;
    out.savedGameLost = false;
    out.hasSnapshot = true;
    out.snapshot.assign(file.GetCursor(), file.GetCursor() + file.GetRemaining());
    return out;
}

ProfilesPayload ReadProfilesFile(const std::vector<uint8_t>& bytes)
{
    // An empty file is not the first run: something cut it.
    bool whole = !bytes.empty();
    std::vector<uint8_t> payload;
    // The stream's check vouches for every byte (a payload written raw has
    // none to fail).
    bool checked = true;
    // A tag with one byte damaged still marks the wrapper; a payload written
    // raw begins with its profile count, never with most of the tag.
    if (MemoryFile::IsCompressed(bytes.data(), unsigned(bytes.size())) ||
        HasDamagedCompressTag(bytes.data(), bytes.size())) {
        int length = 0;
        std::unique_ptr<uint8_t[]> data(UnwrapCompress33(bytes.data(), bytes.size(), &length));
        if (data) {
            payload.assign(data.get(), data.get() + length);
        } else {
            // What the broken stream still gives: the profiles in it are
            // read as from a payload that ends there.
            bool complete = false;
            payload = SalvageCompress33(bytes.data(), bytes.size(), &complete, &checked);
            whole = false;
        }
    } else {
        payload = bytes;  // written raw when compression failed
    }
    ProfilesPayload read = ReadProfilesPayload(payload.data(), payload.size());
    read.damaged = read.damaged || !whole;
    // The records are checked value by value; a saved game cannot be, and
    // without the stream's check its bytes may be the damaged ones (or cut
    // short): it is not played.
    if (!checked && read.hasSnapshot) {
        read.hasSnapshot = false;
        read.snapshot.clear();
        read.savedGameLost = true;
    }
    return read;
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
