#include "sim/port_trace.h"

#include <cerrno>
#include <cstring>

namespace sim {

PortTrace::~PortTrace() { Close(); }

bool PortTrace::Open(const std::string& path, std::string& error) {
    Close();
    // "x": created here or not at all. An existing name, a symbolic link
    // among them, fails with EEXIST, so no file is replaced and no link is
    // followed to a file elsewhere.
    file_ = std::fopen(path.c_str(), "wx");
    if (!file_) {
        const int e = errno;
        error = "Cannot open " + path + ": " + std::strerror(e);
        if (e == EEXIST)
            error += " (an existing file is not overwritten: remove it or name another)";
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    path_ = path;
    started_ = false;
    failed_ = false;
    writeError_.clear();
    return true;
}

std::string PortTrace::Line(int64_t ns, bool write, char reg, uint8_t value) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld %c %c %02X", static_cast<long long>(ns), write ? 'W' : 'R',
                  reg, static_cast<unsigned>(value));
    return buf;
}

void PortTrace::Record(int64_t t, bool write, char reg, uint8_t value) {
    if (!file_ || failed_) return;
    if (!started_) {
        origin_ = t;
        started_ = true;
    }
    if (std::fprintf(file_, "%lld %c %c %02X\n", static_cast<long long>(t - origin_),
                     write ? 'W' : 'R', reg, static_cast<unsigned>(value)) < 0)
        Failed(errno);
}

void PortTrace::Failed(int error) {
    if (failed_) return;
    failed_ = true;
    writeError_ = "Cannot write the port trace " + path_ + ": " + std::strerror(error);
}

bool PortTrace::Close() {
    if (!file_) return !failed_;
    if (std::fflush(file_) != 0) Failed(errno);
    if (std::fclose(file_) != 0) Failed(errno);
    file_ = nullptr;
    return !failed_;
}

} // namespace sim
