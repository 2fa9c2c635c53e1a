#pragma once
// Profile settings, program starts and disk queries: the operating-system services
// the suite uses, in their Linux form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Free bytes of the file system that holds the path. The path may name a file that
// does not exist yet: its nearest existing parent folder is asked. Nothing when no
// folder of the path can be queried.
std::optional<std::uint64_t> freeDiskSpace(const std::string& path);

// Size of a file in bytes, or nothing when it cannot be read.
std::optional<std::uint64_t> fileSize(const std::string& path);

// Starts a program without waiting for it and without a shell; arguments are passed
// as they are. False when it could not be started.
bool startDetached(const std::string& program, const std::vector<std::string>& args = {},
                   const std::string& workingDir = {});

// Path of the running executable's folder.
std::string executableDir();

// The application profile (in place of the registry). Organisation "VANTOREL".
class Profile {
public:
    explicit Profile(const std::string& application);
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& fallback = {}) const;
    int getInt(const std::string& section, const std::string& key, int fallback = 0) const;
    void setString(const std::string& section, const std::string& key, const std::string& value);
    void setInt(const std::string& section, const std::string& key, int value);

private:
    std::string m_application;
};

// Value of an environment variable, or nothing when unset or empty.
std::optional<std::string> environment(const std::string& name);

}  // namespace platform
