#pragma once
// The port trace: one line per register access, "1234 W D 45": nanoseconds
// since the trace began, W(rite) or R(ead), the register (D data, S status,
// C control), the value as two hex digits. For fault finding on real
// hardware and in tests.

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

class PortTrace {
public:
    PortTrace() = default;
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;
    ~PortTrace();

    /// Creates the file. An existing file, or a symbolic link in its place,
    /// is never opened (nothing is overwritten, no link is followed): false
    /// with "Cannot open FILE: reason".
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    /// `t` is the caller's time in ns; the first record defines time 0.
    void Record(int64_t t, bool write, char reg, uint8_t value);
    /// Flushes and closes; false when writing failed (disk full...).
    bool Close();
    /// Writing failed: "Cannot write the port trace FILE: reason" with the
    /// system's reason ("No space left on device"); empty while all is well.
    /// Writes are buffered, so a failure shows when a buffer goes out.
    const std::string& writeError() const { return writeError_; }

    static std::string Line(int64_t ns, bool write, char reg, uint8_t value);

private:
    void Failed(int error);

    std::FILE* file_ = nullptr;
    bool started_ = false;
    bool failed_ = false;
    std::string path_;
    std::string writeError_;
    int64_t origin_ = 0;
};

} // namespace sim
