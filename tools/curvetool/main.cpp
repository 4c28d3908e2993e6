// curvetool: writes a binary curve collection from curve XML files.
//
//   curvetool [--flags N] OUTPUT.bin [NAME=]FILE.xml...
//
// Each curve is stored under NAME, or under the file's name without folder
// and extension. --flags selects the key layout: 0 plain (default), 1 or 2
// quantised keys with tangents, 4, 5 or 6 keys without tangents.
#include "Math/Curve.h"
#include "Math/CurveCollectionWriter.h"
#include "Utilities/Logger.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads curve XML files one by one, hands each to a collection writer under a name, and writes the
// resulting bytes in one go. The first file that yields no curve ends the run before the output is
// opened, so an existing output survives bad input. Bad arguments exit with 2, failed reading or
// writing with 1.
int usage()
{
    std::fprintf(stderr, "usage: curvetool [--flags 0|1|2|4|5|6] OUTPUT.bin [NAME=]FILE.xml...\n");
    return 2;
}

// Only the last extension goes: "a/jump.v2.xml" gives "jump.v2". The folder is cut first, so a dot
// in a folder name does not count.
std::string defaultName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Returns null after printing the reason, so the caller only has to stop.
std::unique_ptr<Torvane::Curve> readCurve(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "curvetool: cannot read %s\n", path.c_str());
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The root element belongs to the document, so the curve is built before the document is
    // freed.
    std::unique_ptr<Torvane::Curve> curve(Torvane::Curve::loadFromXml(doc ? xmlDocGetRootElement(doc) : nullptr));
    if (doc)
        xmlFreeDoc(doc);
    if (!curve)
        std::fprintf(stderr, "curvetool: %s holds no curve\n", path.c_str());
    return curve;
}

} // namespace

int main(int argc, char** argv)
{
    // The curve readers narrate every key at DEBUG; a tool only wants problems.
    Torvane::Logger::mMinimalSeverityToLog = Torvane::Logger::SEVERITY_WARN;
    std::vector<std::string> args(argv + 1, argv + argc);
    unsigned int flags = 0;
    if (args.size() >= 2 && args[0] == "--flags") {
        char* end = nullptr;
        const unsigned long value = std::strtoul(args[1].c_str(), &end, 10);
        // The range is tested before the cast, which could otherwise narrow a huge value to a
        // supported one: 4294967296 would become 0 with a 32-bit unsigned int.
        if (*end != '\0' || value > 6 ||
            !Torvane::CurveCollectionWriter::isSupportedFlags(static_cast<unsigned int>(value)))
            return usage();
        flags = static_cast<unsigned int>(value);
        // Dropping both leaves the output at args[0] with or without the option, which is
        // recognised only in first place.
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2)
        return usage();

    const std::string output = args[0];
    // Keeps the curves alive until the writer, which is given references, has produced its bytes.
    std::vector<std::unique_ptr<Torvane::Curve>> curves;
    Torvane::CurveCollectionWriter writer;
    for (size_t i = 1; i < args.size(); ++i) {
        // The first equals sign splits, so "run=a=b.xml" stores a=b.xml under "run"; a path
        // holding one needs an explicit name.
        const size_t equals = args[i].find('=');
        const std::string path = equals == std::string::npos ? args[i] : args[i].substr(equals + 1);
        const std::string name = equals == std::string::npos ? defaultName(path) : args[i].substr(0, equals);
        std::unique_ptr<Torvane::Curve> curve = readCurve(path);
        if (!curve)
            return 1;
        writer.addCurve(name, *curve);
        curves.push_back(std::move(curve));
    }

    const std::vector<char> bytes = writer.write(flags);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "curvetool: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("curvetool: wrote %zu curves to %s (%zu bytes)\n", curves.size(), output.c_str(), bytes.size());
    return 0;
}
