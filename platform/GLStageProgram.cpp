/*
 * Translates Direct3D texture-stage states into GLSL 1.20 fragment shaders. NeedsProgram decides
 * whether a set of stages needs a shader at all. Source builds the shader text stage by stage from
 * Arg and Op. Use compiles and links each distinct text once and caches the program under that
 * text, with a failure cached as 0. Use sets the sampler uniforms when a program is made and sets
 * tfactor on every call. UseNone unbinds any program.
 */
#include "platform/GLStageProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <vector>

namespace {

// The ops that return false make NeedsProgram ask for a shader.
bool CombineCanExpress(DWORD op)
{
    switch (op) {
    case D3DTOP_ADDSMOOTH:
    case D3DTOP_BLENDTEXTUREALPHAPM:
    case D3DTOP_PREMODULATE:
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
    case D3DTOP_MODULATECOLOR_ADDALPHA:
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return false;
    default: return true;
    }
}

// Both the temp register and the specular colour as an argument force a shader.
bool ArgNeedsProgram(DWORD arg)
{
    const DWORD sel = arg & D3DTA_SELECTMASK;
    return sel == D3DTA_TEMP || sel == D3DTA_SPECULAR;
}

// An unknown selector, the current one included, reads the running colour "cur". Alpha replicate
// is applied before complement, so together they give 1 - a in all four channels: for example,
// TEXTURE with both flags gives "(vec4(1.0) - vec4(t.a))".
std::string Arg(DWORD arg)
{
    std::string v;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "gl_Color"; break;
    case D3DTA_TEXTURE: v = "t"; break;
    case D3DTA_TFACTOR: v = "tfactor"; break;
    case D3DTA_SPECULAR: v = "gl_SecondaryColor"; break;
    case D3DTA_TEMP: v = "temp"; break;
    default: v = "cur"; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
    if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One op on vec4 arguments; the caller takes .rgb or .a of the result.
std::string Op(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2)
{
    // Only MULTIPLYADD and LERP read a0. PREMODULATE and the bump-map ops pass arg1 through, and
    // any other op falls to the default, which multiplies.
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE2X: return "(" + a1 + " * " + a2 + " * 2.0)";
    case D3DTOP_MODULATE4X: return "(" + a1 + " * " + a2 + " * 4.0)";
    case D3DTOP_ADD: return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED: return "(" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_ADDSIGNED2X: return "((" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0)";
    case D3DTOP_SUBTRACT: return "(" + a1 + " - " + a2 + ")";
    // For 0.5 and 0.5 this gives 0.5 + 0.5 - 0.25 = 0.75.
    case D3DTOP_ADDSMOOTH: return "(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", gl_Color.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", t.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", tfactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return "(" + a1 + " + " + a2 + " * (1.0 - t.a))";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "(" + a1 + " + " + a1 + ".a * " + a2 + ")";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return "(" + a1 + " * " + a2 + " + vec4(" + a1 + ".a))";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "((1.0 - " + a1 + ".a) * " + a2 + " + " + a1 + ")";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "((vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a))";
    case D3DTOP_DOTPRODUCT3:
        // Each channel is moved from 0..1 to -0.5..0.5, so 4·dot matches a dot product of vectors
        // scaled to -1..1. For two copies of (1, 0.5, 0.5) it gives 4 · 0.25 = 1.0, in all four
        // channels.
        return "vec4(clamp(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return "(" + a0 + " + " + a1 + " * " + a2 + ")";
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    case D3DTOP_PREMODULATE:
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE: return a1;
    default: return "(" + a1 + " * " + a2 + ")";
    }
}

}  // namespace

GLStagePrograms::~GLStagePrograms()
{
    // Cached failures are stored as 0 and are skipped here.
    for (auto& [key, program] : programs)
        if (program) glDeleteProgram(program);
}

bool GLStagePrograms::NeedsProgram(const DWORD stages[][D3D_STAGESTATE_COUNT])
{
    for (DWORD s = 0; s < D3D_STAGE_COUNT; ++s) {
        const DWORD* ts = stages[s];
        // The first disabled colour op ends the chain, as in Source, so later stages are never
        // looked at.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        if (!CombineCanExpress(ts[D3DTSS_COLOROP]) || !CombineCanExpress(ts[D3DTSS_ALPHAOP])) return true;
        if (ts[D3DTSS_ALPHAOP] == D3DTOP_DOTPRODUCT3) return true;
        if ((ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP) return true;
        // Arg0 is not checked: only MULTIPLYADD and LERP use it, and both already return true
        // above.
        for (DWORD a : {ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]})
            if (ArgNeedsProgram(a)) return true;
    }
    return false;
}

std::string GLStagePrograms::Source(const DWORD stages[][D3D_STAGESTATE_COUNT], bool specular, bool fog)
{
    std::string s = "#version 120\n";
    // A sampler is declared for every stage, used or not, so Use can tie texN to unit N for each
    // N.
    for (DWORD i = 0; i < D3D_STAGE_COUNT; ++i) s += "uniform sampler2D tex" + std::to_string(i) + ";\n";
    // The running colour starts as the diffuse colour, and temp starts at zero.
    s += "uniform vec4 tfactor;\nvoid main() {\n  vec4 cur = gl_Color;\n  vec4 temp = vec4(0.0);\n  vec4 t;\n"
         "  vec4 r;\n";
    for (DWORD i = 0; i < D3D_STAGE_COUNT; ++i) {
        const DWORD* ts = stages[i];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        const std::string n = std::to_string(i);
        // Each stage samples its own unit with its own coordinate set first, so "t" in Arg and Op
        // means this stage's texel.
        s += "  t = texture2D(tex" + n + ", gl_TexCoord[" + n + "].xy);\n";
        s += "  r.rgb = clamp(" +
            Op(ts[D3DTSS_COLOROP], Arg(ts[D3DTSS_COLORARG0]), Arg(ts[D3DTSS_COLORARG1]), Arg(ts[D3DTSS_COLORARG2])) +
            ".rgb, 0.0, 1.0);\n";
        if (ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE)
            s += "  r.a = cur.a;\n";
        else
            s += "  r.a = clamp(" +
                Op(ts[D3DTSS_ALPHAOP], Arg(ts[D3DTSS_ALPHAARG0]), Arg(ts[D3DTSS_ALPHAARG1]),
                   Arg(ts[D3DTSS_ALPHAARG2])) +
                ".a, 0.0, 1.0);\n";
        // A stage that writes temp leaves cur as it was for the next stage.
        s += (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? "  temp = r;\n" : "  cur = r;\n";
    }
    // Specular is added once, after all stages, and clamped.
    if (specular) s += "  cur.rgb = clamp(cur.rgb + gl_SecondaryColor.rgb, 0.0, 1.0);\n";
    // Linear fog: with start 50, end 100 and a fog coordinate of 75, the scale of 1/(end - start)
    // gives a factor of 0.5. A factor of 1 keeps the unfogged colour.
    if (fog)
        s += "  cur.rgb = mix(gl_Fog.color.rgb, cur.rgb, clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, "
             "1.0));\n";
    s += "  gl_FragColor = cur;\n}\n";
    return s;
}

unsigned GLStagePrograms::Use(const DWORD stages[][D3D_STAGESTATE_COUNT], D3DCOLOR textureFactor, bool specular,
                              bool fog)
{
    // The whole text is the cache key, so any stage states that produce the same shader share one
    // program.
    const std::string source = Source(stages, specular, fog);
    auto it = programs.find(source);
    if (it == programs.end()) {
        GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        GLuint program = 0;
        if (ok) {
            program = glCreateProgram();
            glAttachShader(program, shader);
            glLinkProgram(program);
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            // A failed compile or link is cached as 0, so it is not retried. glUseProgram(0) below
            // then leaves the fixed-function path in use.
            if (!ok) {
                glDeleteProgram(program);
                program = 0;
            }
        }
        // The linked program keeps its attached shader, so the shader can be flagged for deletion
        // now.
        glDeleteShader(shader);
        if (program) {
            // glUniform1i acts on the bound program, so the program is bound before its samplers
            // are set.
            glUseProgram(program);
            for (int i = 0; i < int(D3D_STAGE_COUNT); ++i)
                glUniform1i(glGetUniformLocation(program, ("tex" + std::to_string(i)).c_str()), i);
        }
        it = programs.emplace(source, program).first;
    }
    const GLuint program = it->second;
    glUseProgram(program);
    if (program) {
        // D3DCOLOR packs A, R, G, B from the high byte down; for example, 0x80FF0000 becomes (1,
        // 0, 0, 0.502).
        const float f[4] = {((textureFactor >> 16) & 0xFF) / 255.0f, ((textureFactor >> 8) & 0xFF) / 255.0f,
                            (textureFactor & 0xFF) / 255.0f, ((textureFactor >> 24) & 0xFF) / 255.0f};
        glUniform4fv(glGetUniformLocation(program, "tfactor"), 1, f);
    }
    return program;
}

void GLStagePrograms::UseNone() { glUseProgram(0); }
