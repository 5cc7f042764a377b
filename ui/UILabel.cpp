/*
 * Loads, saves, lays out, updates and draws the label control. The constructors and Read set text,
 * font, image and flags; each setter that ends in Layout recomputes the text width, the grown size
 * and the justify offset, or for a multi-line label the wrapped lines that Render walks. Update
 * fires the action of a focused label and advances the reveal, which Render honours by drawing
 * only the shown characters. Render saves and restores the scissor state and the shared font's
 * scale around its drawing.
 */
#include "ui/UILabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/MemoryFile.h"
#include "core/Utilities.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/Texture.h"
#include "ui/UIControlInput.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"
#include "ui/UIInput.h"

namespace {
// "$text" holds at most this many characters less one.
constexpr unsigned kTextSize = 1024;

// Does nothing for a null font or a font without an image.
void SetFontScale(Font* font, float x, float y)
{
    if (font && font->GetImage()) font->GetImage()->SetScale(x, y);
}

// Builds a skin source rectangle from its left, top, right and bottom edges.
IntRect Source(int l, int t, int r, int b)
{
    IntRect rect;
    rect.Set(l, t, r, b);
    return rect;
}
}  // namespace

UILabel::UILabel(UIForm* owner, MemoryFile& file, const char* folder, MediaArchive* archive) : UIBaseControl(owner)
{
    type = kUILabel;
    tabStop = 0;
    // Layout runs only after the whole block is read, since the width and offset depend on the
    // font, text, scale and flags together.
    Read(file, folder, archive);
    Layout();
}

UILabel::UILabel(UIForm* owner, float x, float y) : UIBaseControl(owner)
{
    type = kUILabel;
    tabStop = 0;
    name = "lbLabel01";
    position = {x, y};
    text = "Label";
    // Without a form the label has no font or image, and Layout then leaves the size as it is.
    if (owner) {
        fontName = owner->GetBaseFontName();
        imageName = owner->GetBaseControlImageName();
        if (g_FontManager) font = g_FontManager->GetFont(fontName.c_str(), nullptr, nullptr);
        image.reset(new Texture(imageName.c_str(), nullptr, nullptr, 1, 0));
    }
    Layout();
}

Texture* UIReloadTexture::operator()(const Texture& source) const
{
    return new Texture(source.GetFilePath().GetFileName(), nullptr, nullptr, 1, 0);
}

UILabel::UILabel(const UILabel& other) = default;

UILabel::~UILabel() = default;

void UILabel::Read(MemoryFile& file, const char* folder, MediaArchive* archive)
{
    // Keys this handler does not match are left alone by it.
    UIReadControlBlock(*this, file, [&](const std::string& key, UIFileReader& in) {
        if (key == "$sclx") {
            textScale.x = in.Float();
        } else if (key == "$scly") {
            textScale.y = in.Float();
        } else if (key == "$image") {
            imageName = in.Quoted();
            image.reset(new Texture(imageName.c_str(), folder, archive, 1, 0));
        } else if (key == "$font") {
            fontName = in.Quoted();
            if (g_FontManager) font = g_FontManager->GetFont(fontName.c_str(), folder, archive);
        } else if (key == "$text") {
            // Bounded like every quoted value: a longer text is cut.
            char buffer[kTextSize];
            file.ReadQuoted(buffer, kTextSize);
            text = buffer;
        } else if (key == "$just") {
            const std::string value = in.Token();
            // Any value other than "1" or "2" means left (0).
            justify = value == "1" ? 1 : value == "2" ? 2 : 0;
        } else if (key == "$kern") {
            // The first character of the token becomes the fixed advance character; an empty token
            // leaves kern at 0, which turns the fixed advance off.
            kern = in.Token()[0];
        } else if (key == "$vkern") {
            lineSpacing = in.Int();
        } else if (key == "$multi") {
            // Only the exact token "1" turns the flag on; "$group" and "$clip" below follow the
            // same rule.
            multiLine = !std::strcmp(in.Token(), "1");
        } else if (key == "$group") {
            group = !std::strcmp(in.Token(), "1");
        } else if (key == "$clip") {
            clip = !std::strcmp(in.Token(), "1");
        }
    });
}

void UILabel::Write(std::ostream& out) const
{
    out << "$label {" << kUIEol;
    WriteCommonProperties(out);
    // Values equal to the member defaults are not written, and a block read back starts from those
    // same defaults.
    if (textScale.x != 1.0f) UIKey(out, "$sclx") << UIFloatText(textScale.x) << kUIEol;
    if (textScale.y != 1.0f) UIKey(out, "$scly") << UIFloatText(textScale.y) << kUIEol;
    // The stored name is written even when the texture or font is missing, so the key survives a
    // save.
    if (image || !imageName.empty())
        UIQuoted(UIKey(out, "$image"), UIMediaName(image ? &image->GetFilePath() : nullptr, imageName)) << kUIEol;
    if (font || !fontName.empty())
        UIQuoted(UIKey(out, "$font"), UIMediaName(font ? &font->GetFilePath() : nullptr, fontName)) << kUIEol;
    // The text is always written, also when empty.
    UIQuoted(UIKey(out, "$text"), text) << kUIEol;
    if (justify == 1 || justify == 2) UIKey(out, "$just") << justify << kUIEol;
    if (kern) UIKey(out, "$kern") << kern << kUIEol;
    if (lineSpacing) UIKey(out, "$vkern") << lineSpacing << kUIEol;
    if (multiLine) UIKey(out, "$multi") << 1 << kUIEol;
    if (group) UIKey(out, "$group") << 1 << kUIEol;
    if (clip) UIKey(out, "$clip") << 1 << kUIEol;
    out << '}' << kUIEol;
}

void UILabel::Layout()
{
    // Without a font the width, size and offset keep their last values.
    if (!font) return;
    const int length = GetTextLength();
    // With kern every character advances by the kern character's width. Example: kern width 8,
    // text "123", scale 1 gives 24.
    textWidth = kern ? float(length) * font->GetCharWidth(kern) * textScale.x
                     : UITextWidth(font, text.c_str(), -1, textScale.x);
    if (multiLine) {
        Wrap();
        return;
    }
    const float oldWidth = size.x;
    // A clipped label never grows, so a long text is cut by the scissor instead.
    if (!clip) {
        contentSize = {textWidth, float(font->GetHeight()) * textScale.y};
        // The size only grows: a later, shorter text keeps the larger box.
        if (size.x < contentSize.x) size.x = contentSize.x;
        if (size.y < contentSize.y) size.y = contentSize.y;
    }
    switch (justify) {
    case 0: textOffsetX = 0.0f; break;
    // The centre offset is floored to a whole pixel. Example: size 100, text 41 gives floor(29.5)
    // = 29.
    case 1: textOffsetX = std::floor((size.x - textWidth) * 0.5f); break;
    case 2:
        textOffsetX = size.x - textWidth;
        // Example: a width of 50 growing to 70 moves position.x left by 20, so the right edge
        // stays where it was.
        if (size.x != oldWidth) position.x += oldWidth - size.x;  // the right edge stays
        break;
    default: break;
    }
    // Applies after justification in every mode, moving the title right by one "o" width.
    if (group) textOffsetX += font->GetCharWidth('o');
}

void UILabel::Wrap()
{
    lines.clear();
    const int length = GetTextLength();
    // n counts the characters of the current line, k those before its last space; w is the line's
    // width so far, wk its width up to and including that space.
    int n = 0, k = 0, start = 0;
    float w = 0.0f, wk = 0.0f;
    const auto endLine = [&](int count, float width, int separator) {
        lines.push_back({count, start, width});
        // A separator of 1 skips the space or newline the line broke at; the next line starts
        // after it.
        start += count + separator;
        n = k = 0;
        w = wk = 0.0f;
    };
    for (int i = 0; i <= length;) {
        const char c = i < length ? text[size_t(i)] : '\0';
        if (i == length || c == '\n') {
            endLine(n, w, 1);
            // Scanning restarts at the new line's first character, so characters after a break are
            // measured again for the new line. Example: width 50, 10 per character, "ab cde"
            // overflows at "e" and breaks after "ab" (count 2, width 30); "cde" then forms a
            // second line.
            i = start;
            // Closing the line at the end sets start past the text, which stops the loop; a text
            // ending in a newline first gets an empty last line, and an empty text gets one empty
            // line.
            if (i > length) break;
            continue;
        }
        const float advance = font->GetCharWidth(c) * textScale.x;
        w += advance;
        if (c == ' ') {
            k = n;
            wk = w;
        }
        // The test is strict, so a line exactly as wide as the label still fits.
        if (w > size.x) {
            if (k != 0) {
                endLine(k, wk, 1);
            } else if (n > 0) {
                // Cut inside the word before the character that overflowed;
                // no separator is consumed, so nothing is lost.
                endLine(n, w - advance, 0);
            } else {
                // A control narrower than one character still takes one;
                // the line ends at the next character or the text's end.
                ++n;
                ++i;
                continue;
            }
            i = start;
            continue;
        }
        ++n;
        ++i;
    }
}

void UILabel::SetText(const char* value, bool expandEscapes)
{
    // A null value gives an empty text.
    text = value ? value : "";
    if (expandEscapes) text.ExpandNewlines();
    Layout();
}

void UILabel::ReserveText(size_t length)
{
    text.reserve(length);
    // A wrapped line holds at least one character.
    lines.reserve(length + 1);
}

void UILabel::SetInteger(int value)
{
    // The longest 32-bit int, -2147483648, takes 11 characters plus the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    text = buffer;
    Layout();
}

void UILabel::SetFloat(float value, int decimals)
{
    static const char* const kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f"};
    // Decimals 0 to 2 pick their own format; any other value, negative ones included, uses three
    // decimals.
    const char* format = kFormats[decimals >= 0 && decimals <= 2 ? decimals : 3];
    // Room for the widest float text (about 40 digits), always bounded.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, double(value));
    text = buffer;
    Layout();
}

void UILabel::SetFont(Font* value)
{
    font = value;
    Layout();
}

void UILabel::SetJustify(int value)
{
    justify = value;
    Layout();
}

void UILabel::SetKern(char value)
{
    kern = value;
    Layout();
}

void UILabel::SetMultiLine(bool value)
{
    multiLine = value;
    Layout();
}

void UILabel::SetScale(const D3DXVECTOR2& value)
{
    textScale = value;
    if (multiLine) Layout();
}

void UILabel::SetScaleX(float value) { SetScale({value, textScale.y}); }
void UILabel::SetScaleY(float value) { SetScale({textScale.x, value}); }

void UILabel::StartReveal(float interval)
{
    // The reveal starts with every character hidden; the interval is clamped to 0 to 1 second, and
    // 0 shows all at the next Update.
    hiddenCount = GetTextLength();
    revealTimer = 0.0f;
    revealInterval = ClampFloat(interval, 0.0f, 1.0f);
    revealing = true;
}

D3DXVECTOR2 UILabel::GetTextCenter(int space) const
{
    const float lineHeight = font ? float(font->GetHeight()) : 0.0f;
    D3DXVECTOR2 c;
    // A multi-line label centres on its box width and on half its lines' height (at least one
    // line); a single-line one on its text width and one line.
    const float half = multiLine ? size.x * 0.5f : textWidth * 0.5f;
    c.y = multiLine ? lineHeight * float(std::max<size_t>(lines.size(), 1)) * 0.5f : lineHeight * 0.5f;
    // Left justification centres at half the text, right at half the text from the right edge,
    // centre at the box middle.
    c.x = justify == 0 ? half : justify == 2 ? size.x - half : size.x * 0.5f;
    if (space >= 1) c += position;
    if (space == 2 && form) c += form->GetPosition();
    return c;
}

void UILabel::Press()
{
    // Unlike the input in Update, this needs no focus.
    if (visible && enabled) UIFireAction(*this);
}

void UILabel::Update(float dt, uint8_t)
{
    // The second parameter is not used by the label.
    if (effectInstance) UpdateEffects(dt);
    UIArrowFocusStep(*this);
    if (!UIInputHeldBack(*this)) {
        const bool focused = form && form->GetFocusControl() == this;
        // Clicks and press keys act only on the focused, visible and enabled label; a click also
        // needs the cursor over it.
        if (visible && enabled && focused) {
            if (mouseOver && UIMouseNewPress(0)) UIFireAction(*this);
            if (UIPressKeyDown()) {
                UIFireAction(*this);
                UIConsumePressKeys();
            }
        }
    }
    if (revealing) {
        if (revealInterval <= 0.0f) {
            // No interval: the whole text at once (a catch-up loop would
            // never end).
            hiddenCount = 0;
        } else {
            // The timer counts down, and each interval it passes shows one more character.
            // Example: interval 0.05, timer 0, dt 0.12 shows three characters and leaves the timer
            // at 0.03.
            revealTimer -= dt;
            while (revealTimer <= 0.0f) {
                revealTimer += revealInterval;
                if (hiddenCount > 0) --hiddenCount;
                // Once all is shown nothing is left to catch up: a tiny
                // interval or a long frame ends here too.
                if (hiddenCount == 0) break;
            }
        }
        if (hiddenCount == 0) revealing = false;
    }
}

void UILabel::Render()
{
    // An invisible label still draws while an effect plays on it.
    if (!visible && !IsEffectPlaying()) return;
    const D3DXVECTOR2 drawPosition = GetDrawPosition();
    const float drawAlpha = GetDrawAlpha();
    const D3DXVECTOR3 drawColor = GetDrawColor();
    const D3DXVECTOR2 effectScale = GetDrawScale(1.0f, 1.0f);
    const D3DXVECTOR2 fontScale{effectScale.x * textScale.x, effectScale.y * textScale.y};
    if (!font) return;

    RenderStateCache* cache = g_RenderStateCache;
    // The scissor state in force is kept so the end of Render can put it back; the saved rectangle
    // is read only when scissoring was on.
    if (clip && cache) {
        savedClipEnabled = cache->IsScissorEnabled();
        if (savedClipEnabled) cache->GetScissorRect(&savedClipRect);
        const IntRect rect = GetScreenRect(true);
        cache->SetScissorRect(&rect);
        cache->EnableScissor(true);
    }
    // The frame needs the image; the text below draws without one.
    if (group && image) {
        image->SetAlpha(drawAlpha);
        DrawGroupFrame(drawPosition, drawAlpha);
    }
    if (!text.empty()) {
        font->SetColor(drawColor.x, drawColor.y, drawColor.z);
        font->SetAlpha(drawAlpha);
        SetFontScale(font, fontScale.x, fontScale.y);
        float x = drawPosition.x + textOffsetX, y = drawPosition.y;
        const int length = GetTextLength();
        if (!multiLine) {
            // A scale effect grows the text about its centre.
            if (effectScale.x != 1.0f) x -= (effectScale.x - 1.0f) * textWidth * 0.5f;
            if (effectScale.y != 1.0f) y -= float(font->GetHeight()) * 0.5f * (effectScale.y - 1.0f);
            const int shown = length - hiddenCount;  // negative: the whole text
            font->DrawText(x, y, text.c_str(), shown < 0 ? -1 : shown, 0, 0, kern ? font->GetCharWidth(kern) : 0.0f);
        } else {
            int visibleCount = length - hiddenCount;
            // Each line moves down by the scaled font height plus the "$vkern" spacing in pixels.
            const float step = float(font->GetHeight()) * textScale.y + float(lineSpacing);
            for (const LabelLine& line : lines) {
                if (visibleCount <= 0) break;
                // The shown characters are spent line by line in order, so a reveal types each
                // line out before the next one starts.
                const int n = std::min(visibleCount, line.count);
                // The clamps keep each draw within the current text.
                const int start = std::clamp(line.start, 0, length);
                const int count = std::min(n, length - start);
                float lx = drawPosition.x;
                // Multi-line justification uses each line's own width, not textOffsetX.
                if (justify == 1)
                    lx += (size.x - line.width) * 0.5f;
                else if (justify == 2)
                    lx += size.x - line.width;
                if (count > 0) font->DrawText(lx, y, text.c_str() + start, count, 0, 0, 0);
                visibleCount -= n;
                y += step;
            }
        }
        // The font is shared: it goes back to its own scale for other users.
        SetFontScale(font, 1.0f, 1.0f);
    }
    if (clip && cache) {
        // Restores the saved rectangle if scissoring was on before, else turns it off again.
        if (savedClipEnabled)
            cache->SetScissorRect(&savedClipRect);
        else
            cache->EnableScissor(false);
    }
}

void UILabel::DrawGroupFrame(const D3DXVECTOR2& p, float)
{
    Render2D* render = GetRender2D();
    if (!render || !image || !font) return;
    // The frame's top edge lies half a font height below the draw position, so the title text sits
    // across it.
    const float h = float(font->GetHeight()) * 0.5f;
    const D3DXVECTOR2 origin = position + (form ? form->GetPosition() : D3DXVECTOR2());
    const D3DXVECTOR2 P{p.x, p.y + h};
    // Width and height come from the integer screen edges of the undisturbed position, so the
    // frame matches the box's pixel rounding while it is drawn at the effect-moved position p.
    const float W = float(int(origin.x + size.x) - int(origin.x));
    const float H = float(int(origin.y + size.y - h) - int(origin.y));
    const float T = textWidth;

    // The top edge right of the title: repeated pieces when it would stretch
    // more than twice.
    const IntRect top = Source(135, 1, 167, 6);
    // The top edge starts 5 pixels in, past the title, with one more pixel of gap when there is a
    // title.
    float topX = P.x + 5.0f + T + (T != 0.0f ? 1.0f : 0.0f);
    // The top source piece is 32 pixels wide (135 to 167), so the scale is the span in piece
    // widths.
    float topScale = (W - 10.0f - T + 1.0f) / 32.0f;
    // Example: a scale of 3.4 draws three whole pieces 32 pixels apart and a fourth at 0.4.
    if (topScale > 2.0f) {
        while (topScale > 0.0f) {
            render->DrawSpriteScaled(image.get(), top, {topX, P.y}, {std::min(topScale, 1.0f), 1.0f});
            topX += 32.0f;
            topScale -= 1.0f;
        }
    } else {
        render->DrawSpriteScaled(image.get(), top, {topX, P.y}, {topScale, 1.0f});
    }
    // The bottom edge spans the width between the corners, stretched as one 32-pixel piece.
    render->DrawSpriteScaled(image.get(), Source(135, 27, 167, 31), {P.x + 5.0f, P.y + H - 4.0f},
                             {(W - 10.0f + 1.0f) / 32.0f, 1.0f});
    // The side pieces are 21 pixels tall (6 to 27) and stretch over the height between the
    // corners.
    render->DrawSpriteScaled(image.get(), Source(130, 6, 135, 27), {P.x, P.y + 5.0f},
                             {1.0f, (H - 10.0f + 1.0f) / 21.0f});
    render->DrawSpriteScaled(image.get(), Source(167, 6, 171, 27), {P.x + W - 4.0f, P.y + 5.0f},
                             {1.0f, (H - 10.0f + 1.0f) / 21.0f});
    // The four corners are drawn unscaled.
    render->DrawSpriteRect(image.get(), Source(130, 1, 135, 6), P);
    render->DrawSpriteRect(image.get(), Source(130, 26, 135, 31), {P.x, P.y + H - 5.0f});
    render->DrawSpriteRect(image.get(), Source(166, 1, 171, 6), {P.x + W - 5.0f, P.y});
    render->DrawSpriteRect(image.get(), Source(167, 27, 171, 31), {P.x + W - 4.0f, P.y + H - 4.0f});
}
