// Packs the PNG images of one folder into a single power-of-two atlas page
// and writes the image-list description the engine's texture manager reads
// (root "ImageList").
//
//   atlaspacker INPUT_DIR OUTPUT_PNG OUTPUT_XML ATLAS_NAME BASE_PATH [--padding N] [--max-size N]
//
// ATLAS_NAME is the page's name in the content tree (the "file" attribute),
// BASE_PATH the prefix of every image name ("textureBasePath"). Images are
// placed on shelves, tallest first; each is surrounded by `padding` pixels
// that repeat its edge, so linear filtering does not bleed neighbours in.

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns a folder of PNG files into one RGBA page plus an XML list of where each image landed. The
// images are loaded in name order, given positions by trying page sizes from small to large,
// copied into the page with their repeated edges, and then described. The vector of images is the
// shared state: packing writes the positions that the copying and the description read, so neither
// may run before packing has succeeded.
const int kMaxImageSize = 8192;

// Holds four bytes a pixel, row by row without gaps. x and y are the corner of the image itself on
// the page, inside its padding, and mean nothing until a call of place has succeeded.
struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    int x = 0;
    int y = 0;
};

// The length test comes first because the subtraction is unsigned and would wrap for a text
// shorter than the ending. The comparison is case-sensitive, so ".PNG" does not match ".png".
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Appends to `images` and stops at the first file it cannot use, so one bad image fails the run. A
// folder without usable names is a failure too, which means packing gets at least one image.
bool loadImages(const std::string& folder, const std::string& skip, std::vector<Image>& images)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        std::fprintf(stderr, "atlaspacker: cannot open folder %s\n", folder.c_str());
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (endsWith(name, ".png") && name != "NO_TEX.png" && name != skip)
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no particular order. Sorting makes runs repeatable: it fixes the order of the
    // description and, through the stable sort in pack, the placing of images of equal height.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        int w = 0, h = 0, n = 0;
        // stbi_info reads the dimensions without decoding the pixels, so an oversized image is
        // refused before memory is spent on it.
        if (!stbi_info(path.c_str(), &w, &h, &n) || w <= 0 || h <= 0 || w > kMaxImageSize || h > kMaxImageSize) {
            std::fprintf(stderr, "atlaspacker: %s is not a PNG of at most 8192 x 8192\n", path.c_str());
            return false;
        }
        // The last argument asks for four channels whatever the file holds; n still receives the
        // file's own count, so the copy below must use 4 and not n.
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!pixels) {
            std::fprintf(stderr, "atlaspacker: cannot decode %s: %s\n", path.c_str(), stbi_failure_reason());
            return false;
        }
        Image image;
        image.name = name;
        image.width = w;
        image.height = h;
        image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
        stbi_image_free(pixels);
        images.push_back(std::move(image));
    }
    if (images.empty()) {
        std::fprintf(stderr, "atlaspacker: no PNG images in %s\n", folder.c_str());
        return false;
    }
    return true;
}

// Shelf packing into a page of the given size; false when it does not fit.
bool place(std::vector<Image*>& order, int pageWidth, int pageHeight, int padding)
{
    // x and y are the free corner of the current shelf. With the tallest images first, the first
    // one on a shelf sets its height and later ones fit under it.
    int x = 0, y = 0, shelfHeight = 0;
    for (Image* image : order) {
        const int w = image->width + 2 * padding;
        const int h = image->height + 2 * padding;
        if (x + w > pageWidth) {
            x = 0;
            y += shelfHeight;
            shelfHeight = 0;
        }
        // The width is tested again because a new shelf does not help an image wider than the
        // page. Positions already written by a failed attempt are overwritten by the next one.
        if (w > pageWidth || y + h > pageHeight)
            return false;
        image->x = x + padding;
        image->y = y + padding;
        x += w;
        shelfHeight = std::max(shelfHeight, h);
    }
    return true;
}

bool pack(std::vector<Image>& images, int padding, int maxSize, int& pageWidth, int& pageHeight)
{
    // Sorts pointers, so `images` itself stays in name order while place writes through to it. The
    // vector must not grow while these pointers are in use.
    std::vector<Image*> order;
    for (Image& image : images)
        order.push_back(&image);
    std::stable_sort(order.begin(), order.end(), [](const Image* a, const Image* b) { return a->height > b->height; });
    // Smallest area first; for equal areas the wider page.
    for (int area = 1; area <= maxSize * maxSize; area *= 2) {
        // With padding 2, images of 10 x 30 and 20 x 10 need 14 x 34 and 24 x 14. No page of area
        // 1024 takes them; at 2048, 64 x 32 is too low, and 32 x 64 holds them on two shelves, at
        // (2, 2) and (2, 36).
        for (int w = maxSize; w >= 1; w /= 2) {
            const int h = area / w;
            if (h < 1 || h > maxSize || w * h != area)
                continue;
            if (place(order, w, h, padding)) {
                pageWidth = w;
                pageHeight = h;
                return true;
            }
        }
    }
    return false;
}

// Clamping the source position repeats the edge: for a width of 10 and padding 2, px runs from -2
// to 11 and reads columns 0, 0, 0 to 9, 9, 9. The padding must be the value given to pack, or the
// border would overwrite neighbours or leave the page.
void blit(const Image& image, int padding, int pageWidth, std::vector<uint8_t>& page)
{
    for (int py = -padding; py < image.height + padding; ++py) {
        const int sy = std::min(std::max(py, 0), image.height - 1);
        for (int px = -padding; px < image.width + padding; ++px) {
            const int sx = std::min(std::max(px, 0), image.width - 1);
            const uint8_t* src = &image.rgba[(static_cast<size_t>(sy) * image.width + sx) * 4];
            uint8_t* dst = &page[(static_cast<size_t>(image.y + py) * pageWidth + image.x + px) * 4];
            std::memcpy(dst, src, 4);
        }
    }
}

// Makes a text fit for a quoted XML attribute. It works in one pass over the input, so the
// ampersands it adds are not escaped again.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The rect written is the image without its padding, in page pixels.
bool writeDescription(const std::string& path, const std::vector<Image>& images, int pageWidth, int pageHeight,
                      const std::string& atlasName, const std::string& basePath)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<ImageList imgSize=\"" << pageWidth << " " << pageHeight << "\" file=\"" << escape(atlasName)
        << "\" textureBasePath=\"" << escape(basePath) << "\">\n";
    for (const Image& image : images) {
        out << "  <Image name=\"" << escape(image.name) << "\" rect=\"" << image.x << " " << image.y << " "
            << image.width << " " << image.height << "\" offset=\"0 0\"/>\n";
    }
    out << "</ImageList>\n";
    return static_cast<bool>(out);
}

// Returns the exit code for bad arguments so that main can return the call directly; failures of
// the work itself exit with 1.
int usage()
{
    std::fprintf(stderr, "usage: atlaspacker INPUT_DIR OUTPUT_PNG OUTPUT_XML ATLAS_NAME BASE_PATH "
                         "[--padding N] [--max-size N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return usage();
    const std::string inputDir = argv[1];
    const std::string outputPNG = argv[2];
    const std::string outputXML = argv[3];
    int padding = 2;
    int maxSize = 2048;
    for (int i = 6; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        // Taking the value advances i past it, so the loop moves in pairs. A page limit must be a
        // power of two (2048 & 2047 is 0, 3000 & 2999 is not), since pack reaches its widths by
        // halving it.
        const int value = std::atoi(argv[++i]);
        if (option == "--padding" && value >= 0 && value <= 64)
            padding = value;
        else if (option == "--max-size" && value >= 1 && value <= kMaxImageSize && (value & (value - 1)) == 0)
            maxSize = value;
        else
            return usage();
    }

    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // name. Skipping that name keeps an earlier page out of the new one when both share the
    // folder.
    const std::string outputName = outputPNG.substr(outputPNG.find_last_of('/') + 1);
    std::vector<Image> images;
    if (!loadImages(inputDir, outputName, images))
        return 1;
    int pageWidth = 0, pageHeight = 0;
    if (!pack(images, padding, maxSize, pageWidth, pageHeight)) {
        std::fprintf(stderr, "atlaspacker: the images do not fit on a %d x %d page\n", maxSize, maxSize);
        return 1;
    }
    // Starts fully transparent, so space that no image covers stays at alpha 0.
    std::vector<uint8_t> page(static_cast<size_t>(pageWidth) * pageHeight * 4, 0);
    for (const Image& image : images)
        blit(image, padding, pageWidth, page);
    if (!stbi_write_png(outputPNG.c_str(), pageWidth, pageHeight, 4, page.data(), pageWidth * 4)) {
        std::fprintf(stderr, "atlaspacker: cannot write %s\n", outputPNG.c_str());
        return 1;
    }
    if (!writeDescription(outputXML, images, pageWidth, pageHeight, argv[4], argv[5])) {
        std::fprintf(stderr, "atlaspacker: cannot write %s\n", outputXML.c_str());
        return 1;
    }
    std::printf("atlaspacker: %zu images on a %d x %d page\n", images.size(), pageWidth, pageHeight);
    return 0;
}
