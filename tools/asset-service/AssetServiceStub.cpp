/*
 * Serves asset listings and downloads over HTTP on the loopback address, from catalog.json files
 * in a folder and its direct subfolders. The constructor binds the port and starts a listening
 * thread; GET requests then reach _handle on the server's threads, which records the target under
 * a mutex and answers from the catalogs. These are read from disk again for each listing or
 * download, so edits show without a restart. Downloads go out whole or paced to a byte rate, and
 * stop() ends both the transfers and the thread.
 */
#include "AssetServiceStub.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace AssetService {

namespace {

struct Catalog {
    fs::path folder;
    std::string app;
    nlohmann::json data = nlohmann::json::array();
};

// Returns false without a message when the file cannot be opened, and with one when its shape is
// wrong. The catalog is filled only after the checks, so a failure leaves it untouched.
bool readCatalog(const fs::path& file, Catalog& catalog)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // With exceptions turned off, bad JSON gives a discarded value, which is_object() below
    // rejects like any other wrong shape.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (!root.is_object() || !root.contains("app") || !root["app"].is_string() || !root.contains("data") ||
        !root["data"].is_array()) {
        std::fprintf(stderr, "asset-service-stub: %s is not {\"app\": text, \"data\": [...]}\n", file.c_str());
        return false;
    }
    catalog.folder = file.parent_path();
    catalog.app = root["app"].get<std::string>();
    catalog.data = root["data"];
    return true;
}

// The folder's own catalog first, then those of its subfolders by name.
std::vector<Catalog> catalogsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    if (fs::is_regular_file(folder / "catalog.json", error))
        files.push_back(folder / "catalog.json");
    std::vector<fs::path> subfolders;
    // The checks in the body may leave an error for a subfolder without a catalog; increment
    // clears it when it succeeds, so the condition sees only failures of the iteration itself.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && fs::is_regular_file(it->path() / "catalog.json", error))
            subfolders.push_back(it->path() / "catalog.json");
    // Directory order is unspecified. Sorting fixes the order of listed entries and which catalog
    // answers first when two hold the same asset.
    std::sort(subfolders.begin(), subfolders.end());
    files.insert(files.end(), subfolders.begin(), subfolders.end());

    std::vector<Catalog> catalogs;
    for (const fs::path& file : files) {
        Catalog catalog;
        if (readCatalog(file, catalog))
            catalogs.push_back(std::move(catalog));
    }
    return catalogs;
}

// Only plain names beside the catalog are served.
bool isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// A missing key and a value that is not text both read as empty, so an entry without assetVersion
// cannot match a request that names a version.
std::string text(const nlohmann::json& entry, const char* key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The part of the path after "/<word>/", or nothing.
bool after(const std::string& path, const std::string& word, std::string& rest)
{
    // For the word "listassets", the path "/zolt/api/listassets/game/x" leaves "game/x".
    const std::string marker = "/" + word + "/";
    const size_t at = path.find(marker);
    if (at == std::string::npos)
        return false;
    rest = path.substr(at + marker.size());
    return true;
}

} // namespace

Stub::Stub(std::string folder, int port) : mFolder(std::move(folder)), mServer(std::make_unique<httplib::Server>())
{
    mServer->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        _handle(request, response);
    });
    if (port == 0)
        mPort = mServer->bind_to_any_port("127.0.0.1");
    else
        mPort = mServer->bind_to_port("127.0.0.1", port) ? port : -1;
    // Thrown before the thread starts, so there is nothing to join yet.
    if (mPort <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    // listen_after_bind blocks until the server stops, hence the thread of its own.
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    // Waits at most 500 * 2 ms, one second, for the server to run, then returns either way.
    for (int i = 0; i < 500 && !mServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

Stub::~Stub()
{
    stop();
}

void Stub::stop()
{
    // Set before the join, so that a paced download gives up at its next chunk instead of holding
    // the join until its last byte. A second call, as from the destructor, finds no thread left to
    // join.
    mStopping = true;
    if (mServer)
        mServer->stop();
    if (mThread.joinable())
        mThread.join();
}

std::string Stub::url() const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + "/zolt/api/";
}

std::vector<std::string> Stub::requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

void Stub::_handle(const httplib::Request& request, httplib::Response& response)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request.target);
    }
    // Stays 404 unless a branch below succeeds. A listing for an unknown app still succeeds, with
    // an empty data array.
    response.status = 404;
    std::string rest;
    if (after(request.path, "listassets", rest)) {
        const std::string app = rest.substr(0, rest.find('/'));
        nlohmann::json data = nlohmann::json::array();
        for (const Catalog& catalog : catalogsIn(mFolder))
            if (catalog.app == app)
                for (const nlohmann::json& entry : catalog.data)
                    data.push_back(entry);
        const nlohmann::json reply = {{"result", {{"data", data}}}};
        response.status = 200;
        response.set_content(reply.dump(1), "application/json");
    } else if (after(request.path, "downloadasset", rest)) {
        const size_t slash = rest.find('/');
        const std::string app = rest.substr(0, slash);
        // Only the first slash separates the app, so "game/pics/a.png" asks for the asset
        // "pics/a.png".
        const std::string asset = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        const std::string version = request.has_param("assetVersion") ? request.get_param_value("assetVersion")
                                                                       : std::string();
        for (const Catalog& catalog : catalogsIn(mFolder)) {
            if (catalog.app != app)
                continue;
            for (const nlohmann::json& entry : catalog.data) {
                if (!entry.is_object() || text(entry, "asset") != asset ||
                    (!version.empty() && text(entry, "assetVersion") != version))
                    continue;
                const std::string fileName = text(entry, "fileName");
                std::ifstream in(catalog.folder / fileName, std::ios::binary);
                // An entry whose file cannot be served is passed over, and a later match may still
                // answer.
                if (!isPlainName(fileName) || !in)
                    continue;
                response.status = 200;
                _sendFile(std::string(std::istreambuf_iterator<char>(in), {}), response);
                break;
            }
            // The break above leaves only the loop over entries; this one ends the search through
            // the catalogs.
            if (response.status == 200)
                break;
        }
    }
    if (mLog) {
        std::printf("%d %s %s\n", response.status, request.method.c_str(), request.target.c_str());
        std::fflush(stdout);
    }
}

void Stub::_sendFile(std::string bytes, httplib::Response& response)
{
    const size_t rate = mBytesPerSecond;
    if (rate == 0) {
        response.set_content(std::move(bytes), "application/octet-stream");
        return;
    }
    // A twentieth of a second's worth at a time.
    const size_t chunk = std::max<size_t>(1, rate / 20);
    const size_t size = bytes.size();
    // The provider runs after _handle has returned, so it owns the bytes. At 100000 bytes a second
    // the chunk is 5000, and a 12000-byte file goes out as 5000, 5000 and 2000, with 50 ms before
    // each.
    response.set_content_provider(
        size, "application/octet-stream",
        [this, data = std::move(bytes), chunk](size_t offset, size_t, httplib::DataSink& sink) {
            if (mStopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write(data.data() + offset, std::min(chunk, data.size() - offset));
        });
}

} // namespace AssetService
