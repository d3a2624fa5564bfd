#pragma once
// A shared library opened when it is first needed, not at the program's start: loading and
// binding the libraries of the promotion's HTTP, the desktop's notifications and the sound
// mixer (some fifty with what they pull in) took about half of a headless start, and many
// runs use none of them. The package still depends on them (CMake reads their packages at
// configure time, cmake/RuntimeLibraries.cmake).
#include <mutex>
#include <string>

namespace engine {

class RuntimeLibrary {
public:
    // soname: the library's ABI name, "libcurl.so.4".
    explicit RuntimeLibrary(std::string soname) : _soname(std::move(soname)) {}
    // The library stays loaded to the program's end: threads and exit handlers of its own may
    // still run code from it.
    ~RuntimeLibrary() = default;
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    // Opens the library once, from any thread, and runs bind(*this) once to look up its
    // functions; true when both worked. why: what failed, the same at every later call.
    template <class Bind>
    bool Open(Bind bind, std::string& why) {
        std::call_once(_once, [&] {
            if (OpenFile() && !bind(*this) && _why.empty()) _why = _soname + ": a function is missing";
        });
        why = _why;
        return _why.empty();
    }

    // The function `name` of the open library into fn; false (and why) when it has none.
    template <class Function>
    bool Find(Function*& fn, const char* name) {
        fn = reinterpret_cast<Function*>(Symbol(name));
        return fn != nullptr;
    }

    const std::string& soname() const { return _soname; }

private:
    bool OpenFile();
    void* Symbol(const char* name);

    std::string _soname;
    std::once_flag _once;
    void* _handle = nullptr;
    std::string _why;
};

}  // namespace engine
