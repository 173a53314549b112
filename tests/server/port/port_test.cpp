// Port back ends against a fake of their system calls, the high-resolution
// timer, opening back ends by options, the trace and process priority.

#include "server/port/clock.h"
#include "server/port/hw_port.h"
#include "server/port/port_io.h"
#include "server/port/priority.h"
#include "server/port/sim_port.h"
#include "server/port/trace_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

// Stands in for the system calls the port back ends make and records each one instead of touching
// hardware. Open returns descriptor 7, Ioctl accepts only that descriptor, and the *Errno fields
// force failures.
class FakeSyscalls final : public port::PortSyscalls {
public:
    // A nonzero value makes the matching call fail with that errno. Zero means success.
    int openErrno = 0, claimErrno = 0, iopermErrno = 0;
    // Entries such as "open /dev/parport1 rw", "claim", "data" and "control" are kept in order, so
    // tests can check both which calls happened and their sequence.
    std::vector<std::string> calls;
    std::map<unsigned long, unsigned char> written; // ioctl request -> last value
    // The byte returned for PPRSTATUS, so a status read through ppdev yields 0x5A.
    unsigned char statusValue = 0x5A;
    // Each Outb is stored in order as a (port, value) pair.
    std::vector<std::pair<uint16_t, uint8_t>> outs;
    bool released = false, closed = false;
    // These hold the arguments of the latest Ioperm call, releases included. A permOn of -1 means
    // Ioperm was never called.
    unsigned long permFrom = 0, permCount = 0;
    int permOn = -1;
    std::vector<unsigned long> granted; // every base ioperm was asked to open

    int Open(const char* path, int flags) override {
        // Any flags other than exactly O_RDWR are logged as " ?", which shows whether the device
        // was opened read-write.
        calls.push_back(std::string("open ") + path + (flags == O_RDWR ? " rw" : " ?"));
        if (openErrno) { errno = openErrno; return -1; }
        return 7;
    }
    int Close(int fd) override {
        // closed becomes true only when the descriptor handed out by Open is the one closed.
        closed = fd == 7;
        return 0;
    }
    int Ioctl(int fd, unsigned long request, void* arg) override {
        // Any other descriptor fails with EBADF, which catches a back end using a descriptor it
        // never opened.
        if (fd != 7) { errno = EBADF; return -1; }
        if (request == PPCLAIM) {
            calls.push_back("claim");
            if (claimErrno) { errno = claimErrno; return -1; }
            return 0;
        }
        // Lets tests check that the claim is given back on destruction.
        if (request == PPRELEASE) { released = true; return 0; }
        if (request == PPRSTATUS) { *static_cast<unsigned char*>(arg) = statusValue; return 0; }
        if (request == PPWDATA || request == PPWCONTROL) {
            written[request] = *static_cast<unsigned char*>(arg);
            calls.push_back(request == PPWDATA ? "data" : "control");
            return 0;
        }
        // Other requests succeed without effect.
        return 0;
    }
    int Ioperm(unsigned long from, unsigned long count, int on) override {
        // Only granting calls can fail. Releases with on == 0 succeed here, so teardown still runs
        // in the failure cases.
        if (on && iopermErrno) { errno = iopermErrno; return -1; }
        permFrom = from;
        permCount = count;
        permOn = on;
        if (on) granted.push_back(from);
        return 0;
    }
    void Outb(uint8_t value, uint16_t p) override { outs.emplace_back(p, value); }
    // Returns the low byte of the address, so reading 0x379 gives 0x79 and shows which port was
    // read.
    uint8_t Inb(uint16_t p) override { return static_cast<uint8_t>(p & 0xFF); }
};

TEST(Ppdev, OpensClaimsAndMapsRegistersToIoctls) {
    FakeSyscalls sys;
    {
        // The constructor opens and claims the device. The enclosing braces end p's lifetime, so
        // the destructor's release and close can be checked afterwards.
        port::PpdevPort p("/dev/parport1", sys);
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_TRUE(p.IsDriverInstalled());
        EXPECT_EQ(sys.calls[0], "open /dev/parport1 rw");
        EXPECT_EQ(sys.calls[1], "claim");
        p.PortOut(0x378, 0x45);
        p.PortOut(0x37A, 0x0B);
        // The status register at base+1 and addresses outside base..base+2 produce no ioctl. calls
        // therefore stays at open, claim, data and control: four entries.
        p.PortOut(0x379, 0x11); // status is read-only: nothing
        p.PortOut(0x400, 0x22); // not ours: nothing
        EXPECT_EQ(sys.written[PPWDATA], 0x45);
        EXPECT_EQ(sys.written[PPWCONTROL], 0x0B);
        EXPECT_EQ(sys.calls.size(), 4u);
        EXPECT_EQ(p.PortIn(0x379), 0x5A);
        // Reads outside the port's registers return 0xFF.
        EXPECT_EQ(p.PortIn(0x500), 0xFF);
        // After moving the base, 0x278 is the data register, so the write below becomes PPWDATA.
        EXPECT_TRUE(p.SetBase(0x278));
        p.PortOut(0x278, 0x01);
        EXPECT_EQ(sys.written[PPWDATA], 0x01);
        EXPECT_EQ(p.Describe(), "ppdev /dev/parport1");
    }
    // Leaving the block ran the destructor, which issued PPRELEASE and closed descriptor 7.
    EXPECT_TRUE(sys.released);
    EXPECT_TRUE(sys.closed);
}

TEST(Ppdev, FailuresNameTheDeviceAndTheSystemError) {
    FakeSyscalls sys;
    sys.openErrno = ENOENT;
    port::PpdevPort a("/dev/parport0", sys);
    EXPECT_FALSE(a.ok());
    EXPECT_FALSE(a.IsDriverInstalled());
    // The message names the device path and gives the strerror text for the errno set by Open.
    EXPECT_EQ(a.error(), "Cannot open /dev/parport0: No such file or directory");
    a.PortOut(0x378, 1); // harmless
    // A port that failed to open reads 0xFF, and its writes reach no system call.
    EXPECT_EQ(a.PortIn(0x379), 0xFF);

    FakeSyscalls sys2;
    sys2.claimErrno = EBUSY;
    port::PpdevPort b("/dev/parport0", sys2);
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "Cannot claim /dev/parport0: Device or resource busy");
    // A failed claim still closes the descriptor that Open returned.
    EXPECT_TRUE(sys2.closed);
}

TEST(Direct, AsksForTheThreeAddressesAndStaysInside) {
    FakeSyscalls sys;
    {
        port::DirectPort p(sys);
        ASSERT_TRUE(p.ok()) << p.error();
        // At the default base 0x378, access is requested for three ports (0x378 to 0x37A): data,
        // status and control.
        EXPECT_EQ(sys.permFrom, 0x378u);
        EXPECT_EQ(sys.permCount, 3u);
        p.PortOut(0x37A, 9);
        // 0x37B is past base+2, so only the 0x37A write reaches Outb.
        p.PortOut(0x37B, 9); // outside: ignored
        ASSERT_EQ(sys.outs.size(), 1u);
        EXPECT_EQ(sys.outs[0], std::make_pair(uint16_t{0x37A}, uint8_t{9}));
        // 0x79 is the fake Inb's low byte of 0x379, which proves the read went to the status
        // address.
        EXPECT_EQ(p.PortIn(0x379), 0x79);
        EXPECT_EQ(p.PortIn(0x377), 0xFF);
        EXPECT_TRUE(p.SetBase(0x278));
        EXPECT_EQ(sys.permFrom, 0x278u);
        // ioperm covers the whole 16-bit space: a PCIe card's base works.
        EXPECT_TRUE(p.SetBase(0xD010));
        EXPECT_EQ(sys.permFrom, 0xD010u);
        p.PortOut(0xD010, 5);
        EXPECT_EQ(sys.outs.back(), std::make_pair(uint16_t{0xD010}, uint8_t{5}));
        // The system board's controllers and bases whose registers would
        // pass 0xFFFF are refused without asking the system.
        const size_t outs = sys.outs.size(), grants = sys.granted.size();
        // 0x0, 0x80 and 0xFF lie below 0x100. For 0xFFFE, base+2 is 0x10000, which is past 0xFFFF.
        // Each is refused before any Ioperm grant, and afterwards the port reports no driver and
        // does no I/O.
        for (uint16_t bad : {uint16_t{0x0}, uint16_t{0x80}, uint16_t{0xFF}, uint16_t{0xFFFE}}) {
            EXPECT_FALSE(p.SetBase(bad)) << bad;
            EXPECT_FALSE(p.IsDriverInstalled());
            p.PortOut(bad, 1);
            EXPECT_EQ(p.PortIn(uint16_t(bad + 1)), 0xFF);
        }
        EXPECT_EQ(sys.outs.size(), outs);
        EXPECT_EQ(sys.granted.size(), grants);
        // The error names the last refused base in hex.
        EXPECT_NE(p.error().find("0xFFFE"), std::string::npos) << p.error();
    }
    // Opened at the base the port text names, and only there.
    FakeSyscalls pcie;
    {
        // The second argument sets the starting base. granted holding only 0xD010 shows that 0x378
        // was never requested first.
        port::DirectPort p(pcie, 0xD010);
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_EQ(pcie.granted, std::vector<unsigned long>{0xD010});
    }
    FakeSyscalls none;
    none.iopermErrno = ENOSYS;
    port::DirectPort q(none);
    EXPECT_FALSE(q.ok());
    // The message gives the base in hex and the strerror text for ENOSYS.
    EXPECT_EQ(q.error(), "Cannot get access to port 0x378: Function not implemented");
    q.PortOut(0x378, 1);
    EXPECT_TRUE(none.outs.empty());
}

// The test sets the counts per second (freq) and the counter value (now) directly, so elapsed
// times come out exact.
struct ManualClock : port::Clock {
    int64_t freq = 1000, now = 0;
    int64_t Frequency() const override { return freq; }
    int64_t Counter() override { return now; }
};

TEST(HiResTimer, ElapsedTimesAndNoCounter) {
    ManualClock c;
    port::HiResTimer t(c);
    EXPECT_DOUBLE_EQ(t.frequency(), 1000.0);
    // The resolution is 1/frequency: 1/1000 = 0.001 s.
    EXPECT_DOUBLE_EQ(t.Resolution(), 0.001);
    c.now = 500;
    t.StartTimer();
    c.now = 2500;
    // (2500 − 500) / 1000 = 2.0 s.
    EXPECT_DOUBLE_EQ(t.ElapsedNow(), 2.0);
    t.StopTimer();
    c.now = 9999;
    // Once the timer is stopped the elapsed time is frozen, so moving the counter to 9999 leaves
    // 2.0.
    EXPECT_DOUBLE_EQ(t.ElapsedStopped(), 2.0);
    // From a start count of 500, one second at 1000 counts/s is expected to give 500 + 1000 + 1 =
    // 1501.
    EXPECT_EQ(t.CounterAfter(1.0), 500 + 1001);

    ManualClock none;
    none.freq = 0;
    port::HiResTimer n(none);
    // A zero frequency means no counter, and frequency() then reports −1.
    EXPECT_DOUBLE_EQ(n.frequency(), -1.0);
    n.StartTimer();
    none.now = 10;
    EXPECT_LT(n.ElapsedNow(), 0.0);

    // Counter halves: low 32 bits unsigned, high 32 bits times 2^32.
    EXPECT_DOUBLE_EQ(port::HiResTimer::CounterToDouble(0xFFFFFFFFll), 4294967295.0);
    // The high half 1 gives 1 × 2^32 = 4294967296, plus the low half 2 gives 4294967298.
    EXPECT_DOUBLE_EQ(port::HiResTimer::CounterToDouble(0x100000002ll), 4294967298.0);

    port::SteadyClock steady;
    const int64_t a = steady.Counter();
    // Checks only that two successive reads do not go backwards.
    EXPECT_GE(steady.Counter(), a);
}

TEST(PortText, NamesABaseOrIsRefusedWithAReason) {
    std::string why;
    // "&H" marks hex and plain digits are decimal, so 888 is 0x378. Surrounding spaces are
    // ignored.
    EXPECT_EQ(port::ParseBase("&H378", why), 0x378);
    EXPECT_EQ(port::ParseBase("888", why), 0x378);
    EXPECT_EQ(port::ParseBase(" &HD010 ", why), 0xD010);
    // 0xFFFD is the highest accepted base: its last register is 0xFFFD + 2 = 0xFFFF.
    EXPECT_EQ(port::ParseBase("&HFFFD", why), 0xFFFD);
    // 0x100 is the lowest accepted base.
    EXPECT_EQ(port::ParseBase("&H100", why), 0x100);
    // Not a number as the suite reads numbers: "0x378" would read as 0.
    for (const char* text : {"0x378", "", "LPT1", "378h", "&H", "888.5", "1e9x"}) {
        why.clear();
        EXPECT_FALSE(port::ParseBase(text, why)) << text;
        // The refusal quotes the text in double quotes and says it is "not a port number".
        EXPECT_NE(why.find(std::string("\"") + text + "\""), std::string::npos) << why;
        EXPECT_NE(why.find("not a port number"), std::string::npos) << why;
    }
    // The system board's DMA, interrupt and timer controllers, and bases
    // whose registers would pass 0xFFFF.
    for (const char* text : {"0", "&H20", "&HFF", "-888", "&HFFFE", "70000"}) {
        why.clear();
        EXPECT_FALSE(port::ParseBase(text, why)) << text;
        EXPECT_NE(why.find("&H100"), std::string::npos) << why;
    }
}

TEST(OpenPort, OpensAtTheNamedBase) {
    port::PortOptions o;
    o.virtualTime = true;
    o.base = 0x278;
    // With virtualTime set and no driver named, OpenPort gives the simulated analyser.
    auto sim = port::OpenPort(o);
    ASSERT_TRUE(sim.ok()) << sim.error;
    EXPECT_EQ(sim.io->base(), 0x278);
    // Bit 7 is masked off. The other seven status bits read set at 0x279, while 0x379 gives 0xFF
    // because nothing is there.
    EXPECT_EQ(sim.io->PortIn(0x279) & 0x7F, 0x7F); // the status register is there
    EXPECT_EQ(sim.io->PortIn(0x379), 0xFF);        // nothing at the default base
}

TEST(OpenPort, ChoosesBackEndsAndReportsFailures) {
    port::PortOptions o;
    o.virtualTime = true;
    auto sim = port::OpenPort(o);
    ASSERT_TRUE(sim.ok()) << sim.error;
    EXPECT_TRUE(sim.io->IsDriverInstalled());
    // The simulated analyser defaults to the bpf10m7 device under test.
    EXPECT_EQ(sim.io->Describe(), "simulated analyser (virtual time, DUT bpf10m7)");
    // Mount takes a known fixture name and refuses an unknown one.
    EXPECT_TRUE(sim.io->Mount("SHORT"));
    EXPECT_FALSE(sim.io->Mount("BANANA"));
    std::string err;
    EXPECT_TRUE(sim.io->SetDut("lpf30m", err));
    EXPECT_EQ(sim.io->PortIn(0x379) & 0x7F, 0x7F);

    // "ppdev:" followed by a path selects PpdevPort at that path, and its open error is passed
    // through unchanged.
    o.driver = "ppdev:/dev/no-such-parport";
    auto pp = port::OpenPort(o);
    EXPECT_FALSE(pp.ok());
    EXPECT_EQ(pp.error, "Cannot open /dev/no-such-parport: No such file or directory");

    o.driver = "direct";
    auto direct = port::OpenPort(o);
    // Direct access may succeed or fail depending on the process's privileges, so only the failure
    // message is checked.
    if (!direct.ok()) {
        EXPECT_NE(direct.error.find("Cannot get access to port 0x378: "), std::string::npos);
    }

    // An unrecognised driver name is refused, and the error quotes it.
    o.driver = "lpt1";
    auto bad = port::OpenPort(o);
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error.find("\"lpt1\""), std::string::npos);

    o.driver = "sim";
    // A device-under-test file that cannot be loaded makes OpenPort fail, and the error names the
    // file.
    o.dut = "nope.s2p";
    auto nodut = port::OpenPort(o);
    EXPECT_FALSE(nodut.ok());
    EXPECT_NE(nodut.error.find("nope.s2p"), std::string::npos);

    o.dut = "bpf10m7";
    // A trace file that cannot be created makes OpenPort fail, and the error names the path.
    o.trace = "/nonexistent-dir/t.txt";
    auto notrace = port::OpenPort(o);
    EXPECT_FALSE(notrace.ok());
    EXPECT_NE(notrace.error.find("/nonexistent-dir/t.txt"), std::string::npos);
}

TEST(TracePort, WritesEveryAccessWithVirtualTime) {
    // The process id in the file name keeps concurrent runs from sharing a file.
    const std::string path = ::testing::TempDir() + "port_trace_test_" + std::to_string(::getpid()) + ".txt";
    port::PortOptions o;
    o.virtualTime = true;
    o.trace = path;
    {
        auto opened = port::OpenPort(o);
        ASSERT_TRUE(opened.ok()) << opened.error;
        auto& p = *opened.io;
        p.PortOut(0x37A, 0x09);
        p.PortOut(0x378, 0x45);
        p.PortOut(0x37A, 0x09);
        p.PortOut(0x378, 0x41);
        p.PortIn(0x379);
        EXPECT_NE(p.Describe().find("traced"), std::string::npos);
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u);
    // Each line gives the virtual time, W or R, the register letter (D, S or C) and the value as
    // two hex digits. Time starts at 0 and rises by 1000 per access here.
    EXPECT_EQ(lines[0], "0 W C 09");
    EXPECT_EQ(lines[1], "1000 W D 45");
    EXPECT_EQ(lines[2], "2000 W C 09");
    EXPECT_EQ(lines[3], "3000 W D 41");
    // Only the prefix is checked, not the status value read.
    EXPECT_EQ(lines[4].substr(0, 9), "4000 R S ");
    std::remove(path.c_str());
}

TEST(Priority, NormalAlwaysWorksAndUnknownClassesAreRefused) {
    EXPECT_TRUE(port::SetOwnPriority(port::kNormalPriorityClass));
    // Raising to realtime may be refused without privileges, so its result is ignored.
    const bool raised = port::SetOwnPriority(port::kRealtimePriorityClass); // may be refused
    (void)raised;
    EXPECT_TRUE(port::SetOwnPriority(port::kNormalPriorityClass)); // back from whatever it was
    // A value matching no known class is refused.
    EXPECT_FALSE(port::SetOwnPriority(0x12345));
}

} // namespace
