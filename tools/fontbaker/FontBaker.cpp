#include "FontBaker.h"

#include "Utilities/UTF8Helper.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stb_image_write.h>

namespace {

// Background a counter or the gap over a letter keeps, in rows and columns:
// sampled at two thirds of a pixel a pixel (the smallest heading), three
// clear pixels always hold one sample that filtering takes from them alone.
constexpr int kClearRows = 3;

int roundedPixels(FT_Pos value26d6)
{
    return static_cast<int>(std::lround(static_cast<double>(value26d6) / 64.0));
}

std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace

std::vector<uint32_t> FontBaker::defaultCharacterSet()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c <= 126; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c <= 255; ++c)
        codes.push_back(c);
    const uint32_t punctuation[] = {
        0x2013, 0x2014,                 // en and em dash
        0x2018, 0x2019, 0x201A,         // single quotes
        0x201C, 0x201D, 0x201E,         // double quotes
        0x2022, 0x2026,                 // bullet, ellipsis
        0x2039, 0x203A,                 // single guillemets
        0x20AC, 0x2122,                 // euro, trade mark
    };
    codes.insert(codes.end(), std::begin(punctuation), std::end(punctuation));
    return codes;
}

bool FontBaker::addCharactersOfText(const std::string& text, std::vector<uint32_t>& codes)
{
    for (size_t at = 0; at < text.size();) {
        const Torvane::UTF8Helper::Character character = Torvane::UTF8Helper::readCharacter(text, at);
        if (!character.valid)
            return false;
        if (character.code >= 32)
            codes.push_back(character.code);
        at += character.length;
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return true;
}

FontBaker::FontBaker(const Options& options) : mOptions(options)
{
    if (mOptions.codes.empty())
        mOptions.codes = defaultCharacterSet();
}

bool FontBaker::parseSource(const std::string& text, Source& source)
{
    const size_t hash = text.rfind('#');
    source.path = text.substr(0, hash);
    source.faceIndex = 0;
    if (hash == std::string::npos)
        return !source.path.empty();
    const std::string index = text.substr(hash + 1);
    if (source.path.empty() || index.empty() || index.size() > 3 ||
        index.find_first_not_of("0123456789") != std::string::npos)
        return false;
    source.faceIndex = std::stoi(index);
    return true;
}

bool FontBaker::bake()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontbaker: cannot start FreeType\n");
        return false;
    }
    std::vector<Source> sources{{mOptions.fontPath, mOptions.faceIndex}};
    sources.insert(sources.end(), mOptions.fallbacks.begin(), mOptions.fallbacks.end());
    std::vector<void*> faces;
    bool ok = true;
    for (const Source& source : sources) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, source.path.c_str(), source.faceIndex, &face) != 0) {
            std::fprintf(stderr, "fontbaker: cannot open font %s#%d\n", source.path.c_str(), source.faceIndex);
            ok = false;
            break;
        }
        faces.push_back(face);
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(mOptions.pixelSize)) != 0) {
            std::fprintf(stderr, "fontbaker: %s has no size %d\n", source.path.c_str(), mOptions.pixelSize);
            ok = false;
            break;
        }
    }
    ok = ok && _render(faces);
    if (ok)
        _collectKerning(faces.front());
    for (void* face : faces)
        FT_Done_Face(static_cast<FT_Face>(face));
    FT_Done_FreeType(library);
    return ok && _pack() && _writePages() && _writeDescription();
}

bool FontBaker::_render(const std::vector<void*>& faces)
{
    FT_Face face = static_cast<FT_Face>(faces.front());
    mFaceName = face->family_name ? face->family_name : "";
    if (face->style_name && std::string(face->style_name) != "Book" && std::string(face->style_name) != "Regular")
        mFaceName += std::string(" ") + face->style_name;
    if (!mOptions.face.empty())
        mFaceName = mOptions.face;
    const int outline = mOptions.outline;
    // The outline grows the line by its width on both sides.
    mBase = roundedPixels(face->size->metrics.ascender) + outline;
    mLineHeight = roundedPixels(face->size->metrics.height) + 2 * outline;

    for (uint32_t code : mOptions.codes) {
        size_t source = 0;
        FT_UInt index = 0;
        for (; source < faces.size(); ++source) {
            index = FT_Get_Char_Index(static_cast<FT_Face>(faces[source]), code);
            if (index != 0)
                break;
        }
        if (index == 0) {
            std::fprintf(stderr, "fontbaker: no font has a glyph for U+%04X, skipped\n", code);
            continue;
        }
        face = static_cast<FT_Face>(faces[source]);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "fontbaker: cannot render U+%04X\n", code);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph glyph;
        glyph.code = code;
        glyph.source = source;
        glyph.xadvance = roundedPixels(slot->advance.x) + outline;
        if (bitmap.width > 0 && bitmap.rows > 0) {
            // The fallbacks (the CJK faces here) build a character from many
            // strokes a pixel apart; outlined stroke by stroke it would be
            // hatched with gaps, so their glyphs keep one rim as they are.
            const bool apart = outline > 0 && source == 0;
            const int width = static_cast<int>(bitmap.width);
            int height = static_cast<int>(bitmap.rows);
            int rise = 0;
            std::vector<uint8_t> raised;
            std::vector<int> rimWidths;
            if (apart) {
                raised = _raisePieces(bitmap.buffer, width, height, bitmap.pitch, outline, rise);
                height += rise;
                rimWidths = _openCounters(raised, width, height, outline);
            }
            glyph.width = width + 2 * outline;
            glyph.height = height + 2 * outline;
            glyph.xoffset = slot->bitmap_left;
            glyph.yoffset = mBase - slot->bitmap_top - rise - outline;
            if (apart)
                _compose(glyph, raised.data(), width, height, width, &rimWidths);
            else
                _compose(glyph, bitmap.buffer, width, height, bitmap.pitch, nullptr);
        }
        mGlyphs.push_back(std::move(glyph));
    }
    return !mGlyphs.empty();
}

// Labels the pieces of ink that do not touch (8-connected), 1 up; 0 where
// there is no ink.
std::vector<int> FontBaker::_labelParts(const uint8_t* coverage, int width, int height, int pitch)
{
    std::vector<int> labels(static_cast<size_t>(width) * height, 0);
    std::vector<int> pending;
    int parts = 0;
    for (int start = 0; start < width * height; ++start) {
        if (labels[start] != 0 || coverage[(start / width) * pitch + start % width] == 0)
            continue;
        labels[start] = ++parts;
        pending.push_back(start);
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            const int x = at % width, y = at / width;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                    const int next = ny * width + nx;
                    if (labels[next] == 0 && coverage[ny * pitch + nx] != 0) {
                        labels[next] = parts;
                        pending.push_back(next);
                    }
                }
            }
        }
    }
    return labels;
}

// Copies the coverage with each piece that sits over another piece (the dot
// of an "i" over its stem, an accent over its letter) raised until the rows
// between them hold the rims of both and still kClearRows of background:
// headings are also drawn smaller than baked, where filtering blurs a
// narrower gap shut. `rise` gets the rows added on top.
std::vector<uint8_t> FontBaker::_raisePieces(const uint8_t* coverage, int width, int height, int pitch, int outline,
                                             int& rise)
{
    const int minGap = kClearRows + 2 * outline;
    const std::vector<int> parts = _labelParts(coverage, width, height, pitch);
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int part = parts[static_cast<size_t>(y) * width + x];
            if (part == 0)
                continue;
            if (static_cast<size_t>(part) > boxes.size())
                boxes.resize(static_cast<size_t>(part), Box{width, height, -1, -1});
            Box& box = boxes[static_cast<size_t>(part) - 1];
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    }
    std::vector<int> lift(boxes.size(), 0);
    rise = 0;
    for (size_t upper = 0; upper < boxes.size(); ++upper) {
        for (const Box& lower : boxes) {
            const Box& up = boxes[upper];
            const bool over = up.bottom < lower.top && up.left <= lower.right && lower.left <= up.right;
            const int gap = lower.top - up.bottom - 1;
            if (over && gap < minGap)
                lift[upper] = std::max(lift[upper], minGap - gap);
        }
        rise = std::max(rise, lift[upper]);
    }
    std::vector<uint8_t> out(static_cast<size_t>(width) * (height + rise), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int part = parts[static_cast<size_t>(y) * width + x];
            if (part != 0)
                out[static_cast<size_t>(y + rise - lift[static_cast<size_t>(part) - 1]) * width + x] =
                    coverage[y * pitch + x];
        }
    }
    return out;
}

// True when a square of kClearRows pixels a side lies wholly in `area`.
bool FontBaker::_holdsClearSquare(const std::vector<bool>& area, int width, int height)
{
    for (int y = 0; y + kClearRows <= height; ++y) {
        for (int x = 0; x + kClearRows <= width; ++x) {
            bool clear = true;
            for (int dy = 0; dy < kClearRows && clear; ++dy)
                for (int dx = 0; dx < kClearRows && clear; ++dx)
                    clear = area[static_cast<size_t>(y + dy) * width + x + dx];
            if (clear)
                return true;
        }
    }
    return false;
}

// A counter (background the ink encloses: the eye of an "e", the bowl of a
// "b") filled by a full rim reads as a blob once the heading is drawn small.
// Each counter keeps a square of kClearRows background: first the counter is
// widened into the ink around it where the plain glyph leaves it smaller than
// that (never through the ink that parts it from the outside), then the rim
// inside it is narrowed as far as the square needs. Carves `coverage` and
// returns, per pixel, how wide a rim may reach into it.
std::vector<int> FontBaker::_openCounters(std::vector<uint8_t>& coverage, int width, int height, int outline)
{
    const size_t size = static_cast<size_t>(width) * height;
    std::vector<int> rimWidths(size, outline);
    // Background pieces, 4-connected: 0 is ink, 1 the background the border
    // reaches (flooded first), 2 up the counters.
    std::vector<int> regions(size, 0);
    auto flood = [&](size_t start, int region) {
        std::vector<size_t> pending{start};
        regions[start] = region;
        while (!pending.empty()) {
            const size_t at = pending.back();
            pending.pop_back();
            const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : steps) {
                const int nx = x + step[0], ny = y + step[1];
                const size_t next = static_cast<size_t>(ny) * width + nx;
                if (nx >= 0 && ny >= 0 && nx < width && ny < height && regions[next] == 0 && coverage[next] == 0) {
                    regions[next] = region;
                    pending.push_back(next);
                }
            }
        }
    };
    for (size_t at = 0; at < size; ++at) {
        const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
        const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        if (border && regions[at] == 0 && coverage[at] == 0)
            flood(at, 1);
    }
    int count = 1;
    for (size_t at = 0; at < size; ++at)
        if (regions[at] == 0 && coverage[at] == 0)
            flood(at, ++count);
    for (int counter = 2; counter <= count; ++counter) {
        std::vector<bool> area(size, false);
        for (size_t at = 0; at < size; ++at)
            area[at] = regions[at] == counter;
        while (!_holdsClearSquare(area, width, height)) {
            // The ink next to the counter that touches no other background.
            std::vector<size_t> ring;
            for (size_t at = 0; at < size; ++at) {
                if (coverage[at] == 0)
                    continue;
                const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
                bool nextToCounter = false, nextToOther = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
                    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                        const size_t next = static_cast<size_t>(ny) * width + nx;
                        if (area[next])
                            nextToCounter = nextToCounter || (nx == x) != (ny == y);
                        else if (coverage[next] == 0)
                            nextToOther = true;
                    }
                }
                if (nextToCounter && !nextToOther)
                    ring.push_back(at);
            }
            if (ring.empty())
                break;
            for (size_t at : ring) {
                coverage[at] = 0;
                area[at] = true;
            }
        }
        // Distance from each pixel of the counter to the nearest ink.
        std::vector<float> distance(size, 0.0f);
        for (size_t at = 0; at < size; ++at) {
            if (!area[at])
                continue;
            const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
            float nearest = static_cast<float>(outline) + 1.0f;
            for (int ny = std::max(y - outline, 0); ny <= std::min(y + outline, height - 1); ++ny)
                for (int nx = std::max(x - outline, 0); nx <= std::min(x + outline, width - 1); ++nx)
                    if (coverage[static_cast<size_t>(ny) * width + nx] != 0)
                        nearest = std::min(nearest, std::sqrt(static_cast<float>((nx - x) * (nx - x) + (ny - y) * (ny - y))));
            distance[at] = nearest;
        }
        // The widest rim that leaves the square clear (no rim reaches a pixel
        // at its width + 0.5 or farther).
        int rimWidth = outline;
        for (; rimWidth > 0; --rimWidth) {
            std::vector<bool> clear(size, false);
            for (size_t at = 0; at < size; ++at)
                clear[at] = area[at] && distance[at] >= static_cast<float>(rimWidth) + 0.5f;
            if (_holdsClearSquare(clear, width, height))
                break;
        }
        for (size_t at = 0; at < size; ++at)
            if (area[at])
                rimWidths[at] = rimWidth;
    }
    return rimWidths;
}

// Plain glyphs are white with the coverage as alpha, so the vertex colour tints
// them. Outlined glyphs put a white fill over a black rim: modulated, the fill
// takes the text colour; added (the outlined font's usual mode), the rim does.
// With `rimWidths` (one per coverage pixel: how far the rim may reach into
// it), each piece of a glyph gets its own rim, and where the rims of two
// pieces would meet (the narrow gap under the dot of an "i" or an accent)
// neither is drawn: a rim there would join the pieces into one shape ("i"
// reading as "l"), so the gap keeps the background as the plain glyph does.
void FontBaker::_compose(Glyph& glyph, const uint8_t* coverage, int width, int height, int pitch,
                         const std::vector<int>* rimWidths) const
{
    const int r = mOptions.outline;
    // A rim pixel this close to two pieces is part of the gap between them.
    const float gapReach = static_cast<float>(r) + 2.5f;
    const int reach = r + 3;
    const bool apart = r > 0 && rimWidths;
    const std::vector<int> parts =
        apart ? _labelParts(coverage, width, height, pitch) : std::vector<int>(static_cast<size_t>(width) * height, 1);
    glyph.rgba.assign(static_cast<size_t>(glyph.width) * glyph.height * 4, 0);
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    auto fillAt = [&](int x, int y) -> float {
        return inside(x, y) ? coverage[y * pitch + x] / 255.0f : 0.0f;
    };
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int cx = x - r, cy = y - r;
            const float fill = fillAt(cx, cy);
            const int rimWidth = apart && inside(cx, cy) ? (*rimWidths)[static_cast<size_t>(cy) * width + cx] : r;
            float rim = 0.0f;
            int nearPart = 0;
            bool betweenParts = false;
            for (int dy = -reach; dy <= reach && r > 0; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = cx + dx, sy = cy + dy;
                    if (!inside(sx, sy))
                        continue;
                    const int part = parts[static_cast<size_t>(sy) * width + sx];
                    if (part == 0)
                        continue;
                    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    if (distance <= gapReach) {
                        betweenParts = betweenParts || (nearPart != 0 && part != nearPart);
                        nearPart = part;
                    }
                    const float weight = std::clamp(static_cast<float>(rimWidth) + 0.5f - distance, 0.0f, 1.0f);
                    rim = std::max(rim, weight * fillAt(sx, sy));
                }
            }
            if (betweenParts)
                rim = 0.0f;
            const float alpha = fill + rim * (1.0f - fill);
            const float white = alpha > 0.0f ? fill / alpha : 0.0f;
            uint8_t* out = &glyph.rgba[(static_cast<size_t>(y) * glyph.width + x) * 4];
            const uint8_t level = static_cast<uint8_t>(std::lround(255.0f * (r > 0 ? white : 1.0f)));
            out[0] = out[1] = out[2] = level;
            out[3] = static_cast<uint8_t>(std::lround(255.0f * alpha));
        }
    }
}

void FontBaker::_collectKerning(void* facePtr)
{
    FT_Face face = static_cast<FT_Face>(facePtr);
    if (!FT_HAS_KERNING(face))
        return;
    for (const Glyph& first : mGlyphs) {
        if (first.source != 0)
            continue;
        const FT_UInt left = FT_Get_Char_Index(face, first.code);
        for (const Glyph& second : mGlyphs) {
            if (second.source != 0)
                continue;
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, left, FT_Get_Char_Index(face, second.code), FT_KERNING_DEFAULT, &delta) != 0)
                continue;
            const int amount = roundedPixels(delta.x);
            if (amount != 0)
                mKernings.push_back({first.code, second.code, amount});
        }
    }
}

// Shelf packing, tallest glyphs first; a glyph that fits nowhere opens a new page.
bool FontBaker::_pack()
{
    std::vector<Glyph*> order;
    for (Glyph& g : mGlyphs)
        order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });

    const int pad = mOptions.padding;
    int page = 0, penX = pad, penY = pad, shelfHeight = 0;
    for (Glyph* g : order) {
        if (g->width == 0 || g->height == 0)
            continue;
        if (g->width + 2 * pad > mOptions.pageWidth || g->height + 2 * pad > mOptions.pageHeight) {
            std::fprintf(stderr, "fontbaker: U+%04X is larger than a page\n", g->code);
            return false;
        }
        if (penX + g->width + pad > mOptions.pageWidth) {
            penX = pad;
            penY += shelfHeight + pad;
            shelfHeight = 0;
        }
        if (penY + g->height + pad > mOptions.pageHeight) {
            ++page;
            penX = pad;
            penY = pad;
            shelfHeight = 0;
        }
        g->x = penX;
        g->y = penY;
        g->page = page;
        penX += g->width + pad;
        shelfHeight = std::max(shelfHeight, g->height);
    }
    mPageCount = page + 1;
    return true;
}

bool FontBaker::_writePages() const
{
    const int w = mOptions.pageWidth;
    for (int page = 0; page < mPageCount; ++page) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * mOptions.pageHeight * 4, 0);
        for (const Glyph& g : mGlyphs) {
            if (g.page != page || g.width == 0 || g.height == 0)
                continue;
            for (int row = 0; row < g.height; ++row) {
                std::copy_n(&g.rgba[static_cast<size_t>(row) * g.width * 4], g.width * 4,
                            &pixels[(static_cast<size_t>(g.y + row) * w + g.x) * 4]);
            }
        }
        const std::string path = mOptions.outputFolder + "/" + mOptions.name + "_" + std::to_string(page) + ".png";
        if (!stbi_write_png(path.c_str(), w, mOptions.pageHeight, 4, pixels.data(), w * 4)) {
            std::fprintf(stderr, "fontbaker: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool FontBaker::_writeDescription() const
{
    const std::string path = mOptions.outputFolder + "/" + mOptions.name + ".fnt";
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "fontbaker: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(out, "<?xml version=\"1.0\"?>\n<font>\n");
    std::fprintf(out, "  <info face=\"%s\" size=\"%d\" outline=\"%d\"/>\n", xmlEscaped(mFaceName).c_str(),
                 mOptions.pixelSize, mOptions.outline);
    std::fprintf(out, "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"%d\"/>\n",
                 mLineHeight, mBase, mOptions.pageWidth, mOptions.pageHeight, mPageCount);
    std::fprintf(out, "  <pages>\n");
    for (int page = 0; page < mPageCount; ++page)
        std::fprintf(out, "    <page id=\"%d\" file=\"%s_%d.png\"/>\n", page, xmlEscaped(mOptions.name).c_str(), page);
    std::fprintf(out, "  </pages>\n  <chars count=\"%zu\">\n", mGlyphs.size());
    for (const Glyph& g : mGlyphs) {
        std::fprintf(out,
                     "    <char id=\"%u\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
                     "xadvance=\"%d\" page=\"%d\"/>\n",
                     g.code, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance, g.page);
    }
    std::fprintf(out, "  </chars>\n  <kernings count=\"%zu\">\n", mKernings.size());
    for (const Kerning& k : mKernings)
        std::fprintf(out, "    <kerning first=\"%u\" second=\"%u\" amount=\"%d\"/>\n", k.first, k.second, k.amount);
    std::fprintf(out, "  </kernings>\n</font>\n");
    const bool ok = std::ferror(out) == 0;
    return std::fclose(out) == 0 && ok;
}
