#pragma once

// A shared library loaded while the program runs rather than with it, for what only some runs
// need, and the functions looked up in it into a table of the caller's. A library once loaded
// is never unloaded: the functions found stay valid for the life of the process.
class SharedLibrary
{
public:
    // Loads `soname` ("libssl.so.3"), its own symbols kept to itself; not Loaded() when it
    // can't be loaded.
    explicit SharedLibrary(const char *soname);

    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    bool Loaded() const { return m_handle != nullptr; }

    // Looks the function `name` up into `function`, of the function's own pointer type; false,
    // with `function` null, when the library is not loaded or has no such function.
    template<typename Function> bool Find(const char *name, Function &function) const
    {
        function = reinterpret_cast<Function>(Symbol(name));
        return function != nullptr;
    }

private:
    void *Symbol(const char *name) const;

    void *m_handle;
};
