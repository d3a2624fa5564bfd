/*
 * Runs a real HTTP server on its own thread, so client code under test goes through actual
 * sockets. The test thread changes the content while handlers read it, hence one mutex around the
 * strings and the picture map. Construction returns only once the server is running, so Base and
 * Picture give usable addresses at once.
 */
#pragma once
// A cross-promotion web service on the loopback address, for tests: "/cross/" answers with
// `info`, "/img/<name>" with the picture put under that name. Counts what it was asked.
#include <httplib.h>

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "TestSupport.h"

class PromotionServer {
public:
    PromotionServer() {
        _server.Get("/cross/", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(_mutex);
            ++infoRequests;
            // A missing parameter becomes an empty field: title T and lang en without a platform
            // give "T||en".
            lastQuery = req.get_param_value("title") + "|" + req.get_param_value("platform") + "|" +
                        req.get_param_value("lang");
            res.set_content(info, "text/plain");
        });
        _server.Get(R"(/img/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(_mutex);
            // Counted before the lookup, so requests that end in 404 are included.
            ++pictureRequests;
            auto it = pictures.find(req.matches[1]);
            if (it == pictures.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // The system picks a free port, and it is stored before the thread starts listening.
        port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PromotionServer() {
        // Stopping makes listen_after_bind return; without it the join would wait forever.
        _server.stop();
        _thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::string Picture(const std::string& name) const { return Base() + "/img/" + name; }
    void SetInfo(const std::string& body) {
        std::lock_guard<std::mutex> lock(_mutex);
        info = body;
    }
    void Put(const std::string& name, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(_mutex);
        pictures[name] = bytes;
    }

    // A picture of one colour, encoded as PNG or JPEG.
    static std::string MakePicture(int w, int h, bool png = true) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 40, 160, 220, 255));
        // The encoders write to a file here, so the bytes take a detour through a temporary
        // directory.
        testsupport::TempDir dir;
        const auto file = dir.path() / "picture";
        if (png) IMG_SavePNG(s, file.c_str());
        else IMG_SaveJPG(s, file.c_str(), 90);
        SDL_FreeSurface(s);
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string Query() {
        std::lock_guard<std::mutex> lock(_mutex);
        return lastQuery;
    }

    // Atomic so that tests can read them without the mutex.
    std::atomic<int> infoRequests{0}, pictureRequests{0};
    int port = 0;

private:
    httplib::Server _server;
    std::thread _thread;
    std::mutex _mutex;
    std::string info;
    std::string lastQuery;
    std::map<std::string, std::string> pictures;
};
