// The particle-system file (".kps"): keyed text tokens with the curves, the
// bounds and the saved particle records embedded as raw little-endian
// blocks; and the write-only file of the particle curves alone. Every count
// read from a file is checked against its limit and the bytes still there.
// The reader also keeps whether the file read whole (ParticleGroup::readWhole).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "effects/Particles.h"
#include "render/RenderTexture.h"
#include "scene/MeshKV.h"

namespace {

constexpr const char* kSystemCurveKeys[kSystemCurveCount] = {"$sys_emit", "$sys_red", "$sys_green", "$sys_blue",
                                                             "$sys_alpha"};
constexpr const char* kParticleCurveKeys[kParticleCurveCount] = {
    "$part_posX",   "$part_posY",  "$part_posZ",   "$part_colorR", "$part_colorG",
    "$part_colorB", "$part_alpha", "$part_scaleX", "$part_scaleY", "$part_rot"};
constexpr int kRecordValues = 10;  // seeds, key indices and fractions per record
// Longer than any particle life or system cycle worth baking; a longer time
// from a damaged file would ask the bake for endless samples.
constexpr float kMaxEndTime = 3600.0f;

struct TokenReader {
    MemoryFile& file;
    char token[256];

    const char* Next()
    {
        token[0] = 0;
        file.ReadToken(token, sizeof token);
        return token;
    }
    int Int() { return std::atoi(Next()); }
    float Float() { return float(std::atof(Next())); }
    int Remaining() const { return file.GetSize() - int(file.GetCursor() - file.GetData()); }
    // n raw bytes into dest when all are there, else nothing is read and the
    // rest of the data is passed over: the file is cut short.
    bool Raw(void* dest, long long n)
    {
        if (n < 0 || n > Remaining()) {
            file.Skip(Remaining());
            return false;
        }
        file.Read(dest, int(n));
        return true;
    }
};

// One separator byte, then n raw keys; false (and the rest of the data
// passed over) when they are not all there.
template <class Key>
bool ReadKeys(TokenReader& in, int n, std::vector<Key>& keys)
{
    in.file.Skip(1);
    if ((long long)sizeof(Key) * n > in.Remaining()) {
        in.file.Skip(in.Remaining());
        return false;
    }
    keys.resize(size_t(n));
    in.file.Read(keys.data(), int(sizeof(Key)) * n);
    return true;
}

float EndTime(float v) { return std::isfinite(v) ? std::min(v, kMaxEndTime) : 3.0f; }

// "$path", "$left" or "$interp": a count, one byte, count x 4 raw bytes.
// Only the first ten values are kept; the rest is passed over so the reader
// stays in step. False when the block did not read whole: a record holds
// ten values, so any other count leaves values unread or made up.
template <class T>
bool ReadRecordValues(TokenReader& in, T (&values)[kRecordValues])
{
    const int count = in.Int();
    in.file.Skip(1);
    if (count != kRecordValues) std::fill(std::begin(values), std::end(values), T(0));
    if (count <= 0) return false;
    const int kept = std::min(count, kRecordValues);
    T read[kRecordValues] = {};
    if (!in.Raw(read, 4LL * kept)) return false;
    std::copy(read, read + kept, values);
    if (count > kept) in.file.Skip(int(std::min<long long>(4LL * (count - kept), in.Remaining())));
    return count == kRecordValues;
}

// One record's tokens up to its "$end". The "{" that opens the records'
// block comes first in the first record and is passed over. False when the
// record did not read whole: the block's "{" missing, a token that is no key
// of a record, a block of values not of ten, or the data ending first.
bool ReadRecord(TokenReader& in, Particle& p, bool first)
{
    bool whole = true;
    while (in.file.HasData()) {
        const std::string key = in.Next();
        if (std::exchange(first, false)) {
            if (key == "{") continue;
            whole = false;
        }
        if (key == "$end") return whole;
        if (key == "$active")
            p.state = in.Int();
        else if (key == "$timer")
            p.timer = in.Float();
        else if (key == "$tex")
            p.cell = in.Int();
        else if (key == "$pos") {
            p.spawnPosition.x = in.Float();
            p.spawnPosition.y = in.Float();
            p.spawnPosition.z = in.Float();
        } else if (key == "$path")
            whole = ReadRecordValues(in, p.seeds) && whole;
        else if (key == "$left")
            whole = ReadRecordValues(in, p.keyIndex) && whole;
        else if (key == "$interp")
            whole = ReadRecordValues(in, p.fraction) && whole;
        else
            whole = false;
    }
    return false;
}

// "%f" in the "C" notation whatever the locale.
std::string Fixed(float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    for (char* c = buf; *c; ++c)
        if (*c == ',') *c = '.';
    return buf;
}

template <class T>
void WriteRaw(std::ostream& out, const T* data, size_t count)
{
    out.write(reinterpret_cast<const char*>(data), std::streamsize(sizeof(T) * count));
}

bool Near(float v, float target) { return std::fabs(v - target) < 0.075f; }

// A two-key curve flat at its default adds nothing to the file.
bool IsDefaultParticleCurve(const ParticleCurve& c, int i)
{
    if (c.keys.size() != 2) return false;
    const float d = (i <= 2 || i == 9) ? 0.0f : 1.0f;
    for (const ParticleKey& k : c.keys)
        if (!Near(k.value, d) || !Near(k.upper, d) || !Near(k.lower, d) || !Near(k.leftTangent[1], 0.0f) ||
            !Near(k.rightTangent[1], 0.0f))
            return false;
    return true;
}

bool IsDefaultSystemCurve(const SystemCurve& c, int i)
{
    if (i == 0 || c.keys.size() != 2) return false;
    return Near(c.keys[0].value, 1.0f) && Near(c.keys[1].value, 1.0f);
}

// Through the atomic writer: a failed save leaves the old file whole.
bool WriteFileBytes(const char* path, const std::string& bytes)
{
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace

// --- Reading --------------------------------------------------------------------

bool Particles::ReadSystemCurve(MemoryFile& file, int i)
{
    TokenReader in{file, {}};
    // A count of 0 is a curve of no keys, with nothing after it.
    const int n = in.Int();
    if (n <= 0) return n == 0;
    std::vector<SystemKey> keys;
    if (!ReadKeys(in, n, keys)) return false;
    // One key is no curve to walk; it stays absent.
    SetSystemCurve(i, keys);
    return true;
}

bool Particles::ReadParticleCurve(MemoryFile& file, int i)
{
    TokenReader in{file, {}};
    const int n = in.Int();
    if (n <= 0) return n == 0;
    const int curveRate = in.Int();
    const int sharedSeed = in.Int();
    std::vector<ParticleKey> keys;
    if (!ReadKeys(in, n, keys)) return false;
    // Tables are baked once the whole file (and its end time) is read.
    if (keys.size() < 2) return true;
    auto curve = std::make_unique<ParticleCurve>();
    curve->rate = curveRate;
    curve->sharedSeed = sharedSeed;
    curve->keys = std::move(keys);
    group->particleCurves[i] = std::move(curve);
    return true;
}

bool Particles::ReadInitialState(MemoryFile& file)
{
    TokenReader in{file, {}};
    bool whole = true, first = true;
    for (Particle& p : particles) whole = ReadRecord(in, p, std::exchange(first, false)) && whole;
    // Counted afresh: a second block reads over the same records.
    liveCount =
        int32_t(std::count_if(particles.begin(), particles.end(), [](const Particle& p) { return p.state != 0; }));
    return whole;
}

bool Particles::Load(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    ReleaseGroup();
    group = new ParticleGroup;
    ParticleSettings& s = group->settings;
    position = {0, 0, 0};
    orientation = {0, 0, 0, 1};
    playing = 1;
    accumulator = 0.0f;
    particles.clear();
    liveCount = drawnCount = 0;
    D3DXMatrixIdentity(&world);
    DefaultBounds();
    ReleaseBuffers();
    bool haveRecords = false;
    bool ended = false;
    // Whether every token so far was as the format has it.
    bool whole = true;
    // The records of an "$init" block were just read: its "}" comes next,
    // and is passed over.
    bool recordsRead = false;
    TokenReader in{file, {}};
    while (file.HasData()) {
        const std::string key = in.Next();
        if (std::exchange(recordsRead, false)) {
            if (key == "}") continue;
            whole = false;
        }
        if (key.compare(0, 8, "end_file") == 0) {
            ended = true;
            break;
        }
        if (key == "$pos") {
            position.x = in.Float();
            position.y = in.Float();
            position.z = in.Float();
        } else if (key == "$orient") {
            orientation.x = in.Float();
            orientation.y = in.Float();
            orientation.z = in.Float();
            orientation.w = in.Float();
        } else if (key == "$alpha") {
            s.alpha = in.Float();
        } else if (key == "$pass") {
            SetRenderPass(uint8_t(in.Int()));
        } else if (key == "$tex") {
            char name[260] = {};
            bool quoted = false;
            file.ReadQuoted(name, sizeof name, &quoted);
            whole = quoted && whole;
            s.kind = 0;
            s.texture.reset();
            s.missingTexture.clear();
            // A system saved without a texture names none: nothing to look up.
            if (name[0]) {
                s.texture = std::make_unique<RenderTexture>(name, folder, archive, 0, 0, 0);
                if (!s.texture->GetFilePath().IsLoaded()) {
                    s.texture.reset();
                    s.missingTexture = name;
                }
            }
        } else if (key == "$texgrid") {
            s.texGrid = in.Int();
        } else if (key == "$mesh") {
            char name[260] = {};
            bool quoted = false;
            file.ReadQuoted(name, sizeof name, &quoted);
            whole = quoted && whole;
            s.kind = 1;
            s.mesh.reset();
            s.missingMesh.clear();
            if (name[0]) {
                s.mesh = std::make_unique<MeshKV>(scene, name, folder, archive, false);
                if (!s.mesh->GetAssetName().IsLoaded()) {
                    s.mesh.reset();
                    s.missingMesh = name;
                } else {
                    // Drawing sets the mesh's world matrix per particle: a
                    // pending update of its own must not replace the first one.
                    s.mesh->UpdateWorldMatrix(nullptr);
                }
            }
        } else if (key == "$play") {
            s.play = in.Int();
        } else if (key == "$enbld") {
            playing = in.Int() != 0 ? 1 : 0;
        } else if (key == "$flags") {
            s.flags = in.Int();
        } else if (key == "$space") {
            s.space = in.Int();
        } else if (key == "$axis") {
            s.axis = in.Int();
        } else if (key == "$roll") {
            s.roll = in.Int();
        } else if (key == "$emit") {
            s.emit = in.Int();
        } else if (key == "$max") {
            s.max = std::clamp(in.Int(), 1, kMaxParticleRecords);
            particles.assign(size_t(s.max), Particle());
            liveCount = 0;
            haveRecords = true;
        } else if (key == "$partend") {
            s.partEnd = EndTime(in.Float());
        } else if (key == "$sysend") {
            s.sysEnd = EndTime(in.Float());
        } else if (key == "$init") {
            // The records come from "$max"; a block before it has nowhere to
            // go and is passed over to its closing brace, unread.
            if (haveRecords) {
                whole = ReadInitialState(file) && whole;
                recordsRead = true;
            } else {
                while (file.HasData() && std::strcmp(in.Next(), "}") != 0) {
                }
                whole = false;
            }
        } else if (key == "$local") {
            file.Skip(1);
            bounds.Read(file);
        } else {
            bool known = false;
            for (int i = 0; i < kSystemCurveCount; ++i)
                if (key == kSystemCurveKeys[i]) {
                    whole = ReadSystemCurve(file, i) && whole;
                    known = true;
                }
            for (int i = 0; i < kParticleCurveCount; ++i)
                if (key == kParticleCurveKeys[i]) {
                    whole = ReadParticleCurve(file, i) && whole;
                    known = true;
                }
            // A token that is no key is passed over: the file holds what
            // the reader does not.
            whole = known && whole;
        }
    }
    group->readWhole = ended && whole;
    if (particles.size() != size_t(s.max)) particles.assign(size_t(s.max), Particle());
    SetModified(false, false);
    CreateVertexBuffer();
    CreateIndexBuffer();
    for (int i = 0; i < kParticleCurveCount; ++i)
        if (group->particleCurves[i] && group->particleCurves[i]->keys.size() > 1) BuildCurveTable(i);
    return ended;
}

// --- Writing --------------------------------------------------------------------

void Particles::WriteInitialState(std::ostream& out) const
{
    out << "$init {\n";
    for (const Particle& p : particles) {
        // A record restored from a file and not stepped yet is as alive as
        // a stepped one: saving it again must not drop it.
        if (p.state == 0) {
            out << "\t$active 0 $end\n";
            continue;
        }
        out << "\t$active 1 $timer " << Fixed(p.timer) << " $tex " << p.cell << " $pos " << Fixed(p.spawnPosition.x)
            << ' ' << Fixed(p.spawnPosition.y) << ' ' << Fixed(p.spawnPosition.z) << " $path 10 ";
        WriteRaw(out, p.seeds, kRecordValues);
        out << "$left 10 ";
        WriteRaw(out, p.keyIndex, kRecordValues);
        out << "$interp 10 ";
        WriteRaw(out, p.fraction, kRecordValues);
        out << "$end\n";
    }
    out << "}\n";
}

void Particles::Write(std::ostream& out) const
{
    ParticleSettings defaults;
    const ParticleSettings& s = group ? group->settings : defaults;
    out << "$pos " << Fixed(position.x) << ' ' << Fixed(position.y) << ' ' << Fixed(position.z) << '\n';
    out << "$orient " << Fixed(orientation.x) << ' ' << Fixed(orientation.y) << ' ' << Fixed(orientation.z) << ' '
        << Fixed(orientation.w) << '\n';
    out << "$alpha " << Fixed(s.alpha) << '\n';
    out << "$pass " << int(renderPass) << '\n';
    // A texture or mesh whose file did not load is named as the file named it.
    if (s.kind == 0) {
        out << "$tex \"" << (s.texture ? s.texture->GetFilePath().GetFileName() : s.missingTexture.c_str()) << "\"\n";
        if (s.texGrid != 0) out << "$texgrid " << s.texGrid << '\n';
    } else if (s.kind == 1) {
        out << "$mesh \"" << (s.mesh ? s.mesh->GetAssetName().GetFileName() : s.missingMesh.c_str()) << "\"\n";
    }
    if (s.play != 1) out << "$play " << s.play << '\n';
    if (!playing) out << "$enbld 0\n";
    if (s.flags) out << "$flags " << s.flags << '\n';
    if (s.space) out << "$space " << s.space << '\n';
    if (s.axis) out << "$axis " << s.axis << '\n';
    if (s.roll) out << "$roll " << s.roll << '\n';
    if (s.emit) out << "$emit " << s.emit << '\n';
    out << "$max " << s.max << '\n';
    out << "$partend " << Fixed(s.partEnd) << '\n';
    out << "$sysend " << Fixed(s.sysEnd) << '\n';
    // Curves flat at their defaults are left out of the file only: the
    // running systems of the group keep theirs.
    for (int i = 0; group && i < kSystemCurveCount; ++i) {
        const SystemCurve* c = group->systemCurves[i].get();
        if (!c || IsDefaultSystemCurve(*c, i)) continue;
        out << kSystemCurveKeys[i] << ' ' << c->keys.size() << ' ';
        WriteRaw(out, c->keys.data(), c->keys.size());
        out << '\n';
    }
    for (int i = 0; group && i < kParticleCurveCount; ++i) {
        const ParticleCurve* c = group->particleCurves[i].get();
        if (!c || IsDefaultParticleCurve(*c, i)) continue;
        out << kParticleCurveKeys[i] << ' ' << c->keys.size() << ' ' << c->rate << ' ' << c->sharedSeed << ' ';
        WriteRaw(out, c->keys.data(), c->keys.size());
        out << '\n';
    }
    out << "$local ";
    const auto local = bounds.StoredBytes();
    WriteRaw(out, local.data(), local.size());
    out << '\n';
    if (s.flags & kParticlesSaveState) WriteInitialState(out);
    out << "end_file\n";
}

bool Particles::SaveTo(const char* path)
{
    std::ostringstream out;
    Write(out);
    if (!WriteFileBytes(path, out.str())) return false;
    // Another path is a copy: the node's own file is still as it was.
    if (path && std::strcmp(path, filePath.GetFullPath()) == 0) SetModified(false, true);
    // Written over, the group's file holds what the group does.
    if (group && WriteReplacesFile(path, filePath.GetFullPath())) group->readWhole = true;
    return true;
}

bool Particles::ExportParticleKeys(const char* path) const
{
    std::ostringstream out;
    out << "$partend " << Fixed(group ? group->settings.partEnd : 3.0f) << '\n';
    out << "$partkeys " << kParticleCurveCount;
    for (int i = 0; i < kParticleCurveCount; ++i) {
        const ParticleCurve* c = group ? group->particleCurves[i].get() : nullptr;
        if (!c || IsDefaultParticleCurve(*c, i)) {
            out << " 0";
            continue;
        }
        out << ' ' << c->keys.size() << ' ' << c->rate << ' ' << c->sharedSeed << ' ';
        WriteRaw(out, c->keys.data(), c->keys.size());
    }
    out << "\nend_file\n";
    return WriteFileBytes(path, out.str());
}
