// The mesh file (.kmf): its reader and writer. Sections are a keyword, " {",
// CR LF, a payload, CR LF, "}", CR LF; the file ends with "end_file". Every
// count and length read is checked against the bytes that are there: a file
// that fails a check reads as missing. So does a file that is no mesh file or
// not all of one: it must open with "mesh_data", each section of a known
// payload size must close where that size says, and "end_file" must come.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/FilePath.h"
#include "core/MediaPrefetch.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/MeshKV.h"
#include "scene/MeshPhysics.h"
#include "scene/MeshProjector.h"
#include "scene/MeshSkin.h"
#include "scene/MeshTagPoints.h"

namespace {

int Remaining(const MemoryFile& file) { return file.GetSize() - int(file.GetCursor() - file.GetData()); }

// Skips n bytes when they are there.
bool SkipChecked(MemoryFile& file, int64_t n)
{
    if (n < 0 || n > Remaining(file)) return false;
    file.Skip(int(n));
    return true;
}

bool ReadInt(MemoryFile& file, int32_t& value)
{
    if (Remaining(file) < 4) return false;
    file.ReadInt32(&value);
    return true;
}

// True when, from the cursor (just past a section's keyword), the section is
// framed as the writer frames it: "{" after blanks, a CR LF, exactly payload
// bytes, then "}" after line ends. The cursor stays where it is.
bool SectionHolds(const MemoryFile& file, int64_t payload)
{
    const uint8_t* p = file.GetCursor();
    const uint8_t* const end = file.GetData() + file.GetSize();
    auto blank = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (p < end && blank(*p)) ++p;
    if (p == end || *p++ != '{') return false;
    if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') p += 2;
    if (payload < 0 || payload > end - p) return false;
    p += payload;
    while (p < end && blank(*p)) ++p;
    return p < end && *p == '}';
}

// Payload sizes of the sections the mesh reader reads whole.
constexpr int64_t kMeshDataSize = 360;
constexpr int64_t kMatrixDataSize = 28;

// A trailing CR LF after a closing brace belongs to the section.
void SkipLineEnd(MemoryFile& file)
{
    const uint8_t* c = file.GetCursor();
    if (Remaining(file) >= 2 && c[0] == '\r' && c[1] == '\n') file.Skip(2);
}

// "collision_data": body, geom and joint blocks with binary payloads.
bool SkimCollision(MemoryFile& file)
{
    file.SkipPast('{', true);
    char token[256];
    while (file.HasData()) {
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "}") == 0) {
            SkipLineEnd(file);
            return true;
        }
        int64_t payload = -1;
        if (std::strcmp(token, "$bodyInfo") == 0)
            payload = 44;
        else if (std::strcmp(token, "$jointInfo") == 0)
            payload = 69;
        else if (std::strcmp(token, "$geomInfo") == 0)
            payload = 48;
        if (payload < 0) continue;
        file.SkipPast('{', true);
        if (payload == 48) {
            if (Remaining(file) < 48) return false;
            uint32_t flag = 0;
            std::memcpy(&flag, file.GetCursor() + 44, 4);
            file.Skip(48);
            if (flag) {
                int32_t vertices = 0, triangles = 0;
                if (!ReadInt(file, vertices) || !ReadInt(file, triangles) || vertices < 0 || triangles < 0)
                    return false;
                if (!SkipChecked(file, int64_t(vertices) * 12 + int64_t(triangles) * 6)) return false;
            }
        } else if (!SkipChecked(file, payload)) {
            return false;
        }
        file.SkipPast('}', true);
    }
    return false;
}

void AppendBytesSince(std::vector<uint8_t>& out, const MemoryFile& file, const uint8_t* start)
{
    out.insert(out.end(), start, static_cast<const uint8_t*>(file.GetCursor()));
}

void MoveTo(MemoryFile& file, const uint8_t* at)
{
    file.Rewind();
    file.Skip(int(at - file.GetData()));
}

// The keywords the reader knows a section by.
constexpr const char* kSectionKeywords[] = {"mesh_data",   "material_data", "matrix_data",     "texture_data",
                                            "vertex_data", "index_data",    "shadow_vol_data", "collision_data",
                                            "skin_data",   "tagpoint_data", "projected_data"};

// Past whatever is left of a refused section: to the start of the next
// section keyword or of "end_file", as the reader itself would go on.
void SkipToNextSection(MemoryFile& file)
{
    char token[256];
    while (file.HasData()) {
        file.ReadToken(token, sizeof token);
        bool known = std::strncmp(token, "end_file", 8) == 0;
        for (const char* keyword : kSectionKeywords) known = known || std::strcmp(token, keyword) == 0;
        if (known) {
            file.Skip(-int(std::strlen(token)));
            return;
        }
    }
}

void AppendText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

template <typename T>
void AppendRaw(std::vector<uint8_t>& out, const T* data, size_t count)
{
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + count * sizeof(T));
}

}  // namespace

int MeshKV::ReadFile(MemoryFile& file, const char* folder, MediaArchive* archive, bool skipMatrix, bool unique)
{
    MeshGeometry& geometry = shared->geometry;
    MeshRenderState& renderState = shared->renderState;
    MeshTextureStage(&stages)[4] = shared->stages;
    char token[256];
    bool ended = false;
    for (bool first = true; file.HasData(); first = false) {
        file.ReadToken(token, sizeof token);
        const uint8_t* sectionStart = file.GetCursor() - std::strlen(token);
        // Every mesh file opens with its header; anything else, its end
        // marker too, is another kind of file.
        if (first && std::strcmp(token, "mesh_data") != 0) return kMeshReadBadData;
        if (std::strncmp(token, "end_file", 8) == 0) {
            ended = true;
            break;
        }
        if (std::strcmp(token, "mesh_data") == 0) {
            if (!SectionHolds(file, kMeshDataSize)) return kMeshReadBadData;
            file.SkipPast('{', true);
            geometry.ReadHeader(file);
            geometry.formatIndex =
                g_ShaderManager ? g_ShaderManager->FindVertexFormat(geometry.header.elements, 0) : -1;
            renderState.Read(file);
            renderPass = uint8_t(renderState.transparent & 0xFF);
            bounds->Read(file);
            for (MeshTextureStage& s : stages) s.Read(file);
            file.Skip(20);
            file.SkipPast('}', true);
        } else if (std::strcmp(token, "material_data") == 0) {
            if (!SectionHolds(file, int64_t(MeshMaterial::kRecordSize))) return kMeshReadBadData;
            MeshMaterial m;
            m.Read(file);
            materials.push_back(m);
        } else if (std::strcmp(token, "matrix_data") == 0) {
            if (!SectionHolds(file, kMatrixDataSize)) return kMeshReadBadData;
            file.SkipPast('{', true);
            if (skipMatrix) {
                file.Skip(28);
                file.SkipPast('}', true);
                continue;
            }
            D3DXVECTOR3 p;
            D3DXQUATERNION q;
            file.Read(&p, 12);
            file.Read(&q, 16);
            SetPosition(p);
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            orientation = length > 0.0f ? D3DXQUATERNION{q.x / length, q.y / length, q.z / length, q.w / length}
                                        : D3DXQUATERNION{0, 0, 0, 1};
            dirty |= kDirtyOrientation;
            file.SkipPast('}', true);
        } else if (std::strcmp(token, "texture_data") == 0) {
            if (!ReadTextureSection(file, folder, archive)) return kMeshReadBadData;
        } else if (std::strcmp(token, "vertex_data") == 0) {
            const int64_t bytes = int64_t(geometry.header.vertexCount) * geometry.header.stride;
            if (geometry.header.vertexCount < 0 || geometry.header.stride < 12 || !SectionHolds(file, bytes))
                return kMeshReadBadData;
            file.SkipPast('{', true);
            geometry.vertices.assign(file.GetCursor(), file.GetCursor() + bytes);
            geometry.hasVertexBuffer = true;
            file.Skip(int(bytes));
            file.SkipPast('}', true);
        } else if (std::strcmp(token, "index_data") == 0) {
            const int64_t count = int64_t(geometry.header.triangleCount) * 3;
            if (!SectionHolds(file, count * 2)) return kMeshReadBadData;
            file.SkipPast('{', true);
            geometry.indices.resize(size_t(count));
            file.Read(geometry.indices.data(), int(count * 2));
            geometry.hasIndexBuffer = true;
            file.SkipPast('}', true);
        } else if (std::strcmp(token, "shadow_vol_data") == 0) {
            ReadShadowVolume(file, folder, archive, unique);
        } else if (std::strcmp(token, "collision_data") == 0) {
            const uint8_t* body = file.GetCursor();
            const bool offered = ReadMeshPhysics(this, file, physics);
            if (offered && physics) continue;
            // Not read, or refused: kept as it is, when its end can be found.
            const uint8_t* stopped = file.GetCursor();
            MoveTo(file, body);
            if (SkimCollision(file)) {
                AppendBytesSince(raw.collision, file, sectionStart);
            } else if (offered) {
                MoveTo(file, stopped);  // cut short: read on where the physics reader stopped
            } else {
                return kMeshReadBadData;
            }
        } else if (std::strcmp(token, "skin_data") == 0) {
            file.ReadToken(token, sizeof token);
            if (!ReadSkin(file, std::strtol(token, nullptr, 10) != 0)) {
                SkipToNextSection(file);
                AppendBytesSince(raw.skin, file, sectionStart);
            }
        } else if (std::strcmp(token, "tagpoint_data") == 0) {
            auto* points = new MeshTagPoints(this, file);
            SetTagPoints(points);
            if (!points->IsValid()) return kMeshReadBadData;
        } else if (std::strcmp(token, "projected_data") == 0) {
            auto* projector = new MeshProjector(this, file, folder, archive);
            if (!projector->IsValid()) {
                delete projector;
                return kMeshReadBadData;
            }
            AddProjector(projector);
        }
    }
    if (!ended || !ValidateLoadedData()) return kMeshReadBadData;
    BuildMeshPhysics(this);
    return kMeshReadDone;
}

// Counts that the sections read must agree on before anything draws from them.
bool MeshKV::ValidateLoadedData() const
{
    const MeshGeometry& geometry = shared->geometry;
    const MeshGeometryHeader& h = geometry.header;
    if (h.vertexCount < 0 || h.triangleCount < 0) return false;
    if (geometry.hasVertexBuffer && geometry.vertices.size() != size_t(int64_t(h.vertexCount) * h.stride)) return false;
    if (geometry.hasIndexBuffer) {
        if (geometry.indices.size() != size_t(h.triangleCount) * 3) return false;
        for (uint16_t i : geometry.indices)
            if (i >= h.vertexCount) return false;
        for (const MeshMaterial& m : materials)
            if (uint64_t(m.startIndex) + uint64_t(m.primitiveCount) * 3 > geometry.indices.size()) return false;
    } else if (geometry.hasVertexBuffer) {
        if (int64_t(h.triangleCount) * 3 > h.vertexCount) return false;
    }
    return true;
}

namespace {

// One line of "texture_data": a stage, its texture-coordinate channel and a
// file name, or "sys" with a render target's view mode, size and depth flag.
struct MeshTextureLine {
    long stage = 0;
    uint32_t channel = 0;
    char name[256] = {};
    int viewMode = 0;
    int sizeIndex = 0;
    bool depth = false;
    bool IsTarget() const { return std::strcmp(name, "sys") == 0; }
};

// The section's line count after its keyword, or -1 when the bytes cannot
// hold that many lines (a line is at least six bytes).
long ReadTextureCount(MemoryFile& file)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    const long count = std::strtol(token, nullptr, 10);
    file.SkipPast('{', true);
    return count < 0 || count > Remaining(file) / 6 ? -1 : count;
}

void ReadTextureLine(MemoryFile& file, MeshTextureLine& line)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    line.stage = std::strtol(token, nullptr, 10);
    file.ReadToken(token, sizeof token);
    line.channel = uint32_t(std::strtoul(token, nullptr, 10));
    file.ReadQuoted(line.name, sizeof line.name);
    if (!line.IsTarget()) return;
    file.ReadToken(token, sizeof token);
    line.viewMode = int(std::strtol(token, nullptr, 10));
    file.ReadToken(token, sizeof token);
    line.sizeIndex = int(std::strtol(token, nullptr, 10));
    file.ReadToken(token, sizeof token);
    line.depth = std::strtol(token, nullptr, 10) != 0;
}

// The mesh file and what it names, fetched; shadow volumes name meshes in
// turn, as deep as the loader follows them.
void FetchMeshFile(const char* file, const char* folder, MediaPrefetch& into, size_t depth)
{
    // A mesh file named again (clones) is scanned once.
    bool fresh = false;
    const std::vector<uint8_t>* bytes = into.Fetch(file, folder, nullptr, kMissingMesh, false, &fresh);
    if (!fresh || !bytes || depth >= kMaxLoadingDepth) return;
    const MeshFileMedia media = ListMeshFileMedia(bytes->data(), bytes->size());
    // The files it names, where its loader looks them up.
    FilePath where;
    if (std::strpbrk(file, "\\/")) into.Open(file, KindLookup(folder, nullptr, kMissingMesh), &where);
    const NamedFilesFolder beside(file, where);
    for (const std::string& texture : media.textures)
        into.Fetch(texture.c_str(), folder, nullptr, kMissingRenderTexture, true);
    for (const std::string& mesh : media.meshes) FetchMeshFile(mesh.c_str(), folder, into, depth + 1);
}

}  // namespace

MeshFileMedia ListMeshFileMedia(const uint8_t* data, size_t size)
{
    MeshFileMedia media;
    if (!data || size == 0 || size > size_t(INT32_MAX)) return media;
    auto* copy = new uint8_t[size];
    std::memcpy(copy, data, size);
    MemoryFile scan(copy, int(size));
    // The sections that name media are found by their keywords among the
    // tokens; binary data that happens to read as one costs a fetch, as the
    // loader finds the real names again.
    char token[256];
    while (scan.HasData()) {
        scan.ReadToken(token, sizeof token);
        if (std::strncmp(token, "end_file", 8) == 0) break;
        if (std::strcmp(token, "texture_data") == 0) {
            const long count = ReadTextureCount(scan);
            for (long k = 0; k < count && scan.HasData(); ++k) {
                MeshTextureLine line;
                ReadTextureLine(scan, line);
                if (!line.IsTarget() && line.name[0]) media.textures.emplace_back(line.name);
            }
        } else if (std::strcmp(token, "shadow_vol_data") == 0) {
            scan.SkipPast('{', true);
            char name[256] = {};
            scan.ReadQuoted(name, sizeof name);
            if (name[0]) media.meshes.emplace_back(name);
        }
    }
    return media;
}

void FetchMeshMedia(const char* file, const char* folder, MediaPrefetch& into) { FetchMeshFile(file, folder, into, 0); }

bool MeshKV::ReadTextureSection(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    MeshTextureStage(&stages)[4] = shared->stages;
    const long count = ReadTextureCount(file);
    if (count < 0) return false;
    for (long k = 0; k < count; ++k) {
        MeshTextureLine line;
        ReadTextureLine(file, line);
        const long stage = line.stage;
        const uint32_t channel = line.channel;
        const char* name = line.name;
        RenderTexture* texture = nullptr;
        bool missing = false;
        if (line.IsTarget()) {
            texture = new RenderTexture(line.sizeIndex, 0, line.depth ? kTextureTargetWithDepth : kTextureTarget,
                                        line.viewMode, true);
            if (line.viewMode == kViewLive && g_TextureEffectsManager)
                g_TextureEffectsManager->AddLiveViewMesh(this, int(k));
        } else if (name[0]) {
            texture = new RenderTexture(name, folder, archive, 0, 0, 0);
            if (!texture->GetFilePath().IsLoaded()) {
                delete texture;
                texture = nullptr;
                missing = true;
            }
        }
        if (stage >= 1 && stage <= 3) {
            // A texture read over one already there replaces it and frees it.
            if (stages[stage].texture != texture) delete stages[stage].texture;
            stages[stage].texture = texture;
            stages[stage].record.source = channel;
            shared->missingTextures[stage].assign(missing ? 1 : 0, name);
        } else if (stage == 0) {
            if (stages[0].texture) {
                extraTextures.push_back(texture);
                missingExtraTextures.resize(extraTextures.size());
                if (missing) missingExtraTextures.back() = name;
            } else {
                stages[0].texture = texture;
                stages[0].record.source = channel;
                if (missing) shared->missingTextures[0].emplace_back(name);
            }
        } else {
            delete texture;
        }
    }
    return true;
}

// A skin that breaks its rules is refused: the mesh goes on without one, the
// file is logged as missing, and the caller keeps the section's bytes. Only the first skin counts, and only ahead
// of the tag points, which attach to its bones.
bool MeshKV::ReadSkin(MemoryFile& file, bool binary)
{
    auto read = std::make_unique<MeshSkin>(this);
    if (!read->Read(file, binary)) {
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingMesh, filePath.GetFullPath());
        return false;
    }
    if (!skin && !tagPoints) skin = read.release();
    return true;
}

void MeshKV::ReadShadowVolume(MemoryFile& file, const char* folder, MediaArchive* archive, bool unique)
{
    file.SkipPast('{', true);
    char name[256];
    file.ReadQuoted(name, sizeof name);
    file.SkipPast('}', true);
    if (!name[0]) return;
    // A mesh that does not load is named back by a save, as the file named it.
    missingShadowVolume = name;
    if (IsMeshBeingLoaded(name)) return;
    auto* mesh = new MeshKV(scene, name, folder, archive, unique);
    if (!mesh->GetAssetName().IsLoaded()) {
        delete mesh;
        return;
    }
    missingShadowVolume.clear();
    mesh->SetKind(1);
    mesh->SetParent(this);
    delete shadowVolume;
    shadowVolume = mesh;
}

void MeshKV::Write(std::vector<uint8_t>& out) const
{
    const MeshGeometry& geometry = shared->geometry;
    const MeshRenderState& renderState = shared->renderState;
    const MeshTextureStage(&stages)[4] = shared->stages;
    AppendText(out, "mesh_data {\r\n");
    geometry.WriteHeader(out);
    MeshRenderState state = renderState;
    state.transparent = renderPass;
    state.Write(out);
    bounds->AppendTo(out);
    for (const MeshTextureStage& s : stages) s.Write(out);
    const int32_t zeros[5] = {};
    AppendRaw(out, zeros, 5);
    AppendText(out, "\r\n}\r\n");

    for (const MeshMaterial& m : materials) m.AppendBlock(out);

    AppendText(out, "matrix_data {\r\n");
    AppendRaw(out, &position, 1);
    AppendRaw(out, &orientation, 1);
    AppendText(out, "\r\n}\r\n");

    std::string lines;
    int entries = 0;
    auto named = [&](int stage, uint32_t channel, const char* name) {
        char text[400];
        std::snprintf(text, sizeof text, "\t%d %u \"%s\"\r\n", stage, channel, name);
        lines += text;
        ++entries;
    };
    auto line = [&](int stage, uint32_t channel, const RenderTexture* t) {
        if (t->GetViewMode() == kViewNone) return named(stage, channel, t->GetFilePath().GetFileName());
        char text[400];
        std::snprintf(text, sizeof text, "\t%d %u \"sys\" %d %d %d\r\n", stage, channel, t->GetViewMode(),
                      t->GetSizeIndex(), t->HasDepth() ? 1 : 0);
        lines += text;
        ++entries;
    };
    // Textures whose files did not load are written back by the names read.
    for (int i = 0; i < 4; ++i) {
        for (const std::string& name : shared->missingTextures[i]) named(i, stages[i].record.source, name.c_str());
        if (stages[i].texture) line(i, stages[i].record.source, stages[i].texture);
    }
    for (size_t k = 0; k < extraTextures.size(); ++k) {
        if (extraTextures[k])
            line(0, stages[0].record.source, extraTextures[k]);
        else if (k < missingExtraTextures.size() && !missingExtraTextures[k].empty())
            named(0, stages[0].record.source, missingExtraTextures[k].c_str());
    }
    if (entries) {
        char header[64];
        std::snprintf(header, sizeof header, "texture_data %d {\r\n", entries);
        AppendText(out, header);
        AppendText(out, lines.c_str());
        AppendText(out, "}\r\n");
    }

    AppendText(out, "vertex_data {\r\n");
    if (geometry.hasVertexBuffer) AppendRaw(out, geometry.vertices.data(), geometry.vertices.size());
    AppendText(out, "\r\n}\r\n");
    if (geometry.hasIndexBuffer) {
        AppendText(out, "index_data {\r\n");
        AppendRaw(out, geometry.indices.data(), geometry.indices.size());
        AppendText(out, "\r\n}\r\n");
    }
    if (shadowVolume || !missingShadowVolume.empty()) {
        AppendText(out, "shadow_vol_data {\r\n\t\"");
        AppendText(out, shadowVolume ? shadowVolume->GetAssetName().GetFileName() : missingShadowVolume.c_str());
        AppendText(out, "\"\r\n}\r\n");
    }
    WriteMeshPhysics(physics, out);
    out.insert(out.end(), raw.collision.begin(), raw.collision.end());
    if (skin) skin->Write(out);
    out.insert(out.end(), raw.skin.begin(), raw.skin.end());
    if (tagPoints) tagPoints->Write(out);
    for (const MeshProjector* p : projectors) p->Write(out);
    AppendText(out, "end_file\r\n");
}
