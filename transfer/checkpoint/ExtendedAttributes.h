#pragma once

#include <optional>
#include <string>
#include <string_view>

// The extended-attribute calls on an open file that the checkpoint store makes. The program uses
// the system's own; a test stands for a file system that takes none.
class ExtendedAttributes
{
public:
    enum class Outcome {
        Done,
        // The file system (or the attribute's size) does not allow it: the record goes elsewhere.
        Unsupported,
        Failed,
    };

    virtual ~ExtendedAttributes() = default;

    // Sets `name` to `value` in one step, replacing an earlier value.
    virtual Outcome Set(int fd, const char *name, std::string_view value) = 0;
    // The value of `name`; none when the file has none, the file system takes none, or it is
    // longer than `maxSize`.
    virtual std::optional<std::string> Get(int fd, const char *name, std::size_t maxSize) const = 0;
    // Removes `name`; Done also when the file had none.
    virtual Outcome Remove(int fd, const char *name) = 0;
};

// fsetxattr, fgetxattr and fremovexattr.
class SystemExtendedAttributes final : public ExtendedAttributes
{
public:
    Outcome Set(int fd, const char *name, std::string_view value) override;
    std::optional<std::string> Get(int fd, const char *name, std::size_t maxSize) const override;
    Outcome Remove(int fd, const char *name) override;

    // The one instance the program uses.
    static SystemExtendedAttributes &Instance();
};
