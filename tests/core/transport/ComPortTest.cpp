// The serial port reader on a pseudo-terminal: exact reads, the read
// time-out with the count of bytes received, raw mode, and the listener.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "core/transport/COMPortListener.h"
#include "core/transport/COMPortWrapper.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"
#include "TransportTestUtil.h"
#include "VirtualTestUtil.h"

using Qel::Model::COMPortListener;
using virtual_test::Bytes;

namespace {

// The listener test passes the int 77 and depends on it naming the same port as this text, so the
// two must change together.
constexpr char kPort[] = "77";

// Each test gets its own pseudo-terminal: the reader opens the slave end by port number while
// send() plays the device at the other end. The path mapping and the time-out are static settings
// that outlive a test, so TearDown puts both back.
class ComPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.isOpen());
        platform::setSerialPortPath(kPort, pty.slavePath());
        // Short, because some tests wait for the time-out to run out.
        COMPortWrapper::setReadTimeoutMs(50);
    }
    void TearDown() override
    {
        // An empty path removes the mapping, and the number then stands for its default device
        // path again.
        platform::setSerialPortPath(kPort, "");
        COMPortWrapper::setReadTimeoutMs(3000);
    }
    // A failed ASSERT here returns from send() only; the calling test is marked as failed but runs
    // on.
    void send(const Bytes& bytes) { ASSERT_EQ(bytes.size(), pty.write(bytes.data(), bytes.size())); }
    // Waits until the reader has taken everything sent so far.
    void waitTaken()
    {
        const auto t0 = std::chrono::steady_clock::now();
        // After 30 seconds the wait gives up without a failure, so a reader that stalls cannot
        // hang the test.
        while (pty.pending() > 0 && transport_test::msSince(t0) < 30000)
            std::this_thread::yield();
    }

    platform::PseudoTerminal pty;
};

using virtual_test::sequence;

TEST_F(ComPort, ReadsExactlyWhatIsAskedAcrossChunks)
{
    // With the fixture's 50 ms a slow machine could time out before the second thread has sent its
    // chunk.
    COMPortWrapper::setReadTimeoutMs(30000);
    COMPortWrapper port;
    ASSERT_TRUE(port.open(kPort));
    send(sequence(0, 60));
    // The second chunk arrives only after the first was taken.
    std::thread late([this] {
        waitTaken();
        send(sequence(60, 50));
    });
    Bytes in(100, 0xEE);
    unsigned received = 0;
    // The read needs all 60 bytes of the first chunk and 40 of the 50 in the second, which leaves
    // 10.
    EXPECT_TRUE(port.read(in.data(), 100, &received));
    // No ASSERT may stand between the thread's start and this join: returning early would destroy
    // a joinable thread and end the whole process.
    late.join();
    EXPECT_EQ(100u, received);
    EXPECT_EQ(sequence(0, 100), in);
    // What was not asked for stays for the next read.
    Bytes rest(10, 0);
    EXPECT_TRUE(port.read(rest.data(), 10, &received));
    EXPECT_EQ(10u, received);
    EXPECT_EQ(sequence(100, 10), rest);
}

TEST_F(ComPort, ATimeOutTellsHowManyBytesArrived)
{
    COMPortWrapper port;
    ASSERT_TRUE(port.open(kPort));
    send(sequence(0, 60));
    Bytes in(100, 0xEE);
    // A value no read here would report, which shows whether the count was written.
    unsigned received = 1234;
    // 60 of 100 bytes come before the time-out: the result is false, yet those 60 are in the
    // buffer and counted.
    EXPECT_FALSE(port.read(in.data(), 100, &received));
    EXPECT_EQ(60u, received);
    EXPECT_EQ(sequence(0, 60), Bytes(in.begin(), in.begin() + 60));

    // Nothing at all: false with 0.
    EXPECT_FALSE(port.read(in.data(), 1, &received));
    EXPECT_EQ(0u, received);
    // Nothing asked: true, the count untouched.
    received = 1234;
    EXPECT_TRUE(port.read(in.data(), 0, &received));
    EXPECT_EQ(1234u, received);
}

TEST_F(ComPort, TheLineIsRawAt115200EightNoneOne)
{
    COMPortWrapper port;
    ASSERT_TRUE(port.open(kPort));
    termios tio{};
    // The settings belong to the terminal and not to a descriptor, so the fixture's own slave
    // descriptor shows what the port has set.
    ASSERT_EQ(0, ::tcgetattr(pty.slaveFd(), &tio));
    EXPECT_EQ(B115200, ::cfgetispeed(&tio));
    EXPECT_EQ(B115200, ::cfgetospeed(&tio));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), tio.c_cflag & CSIZE);
    EXPECT_EQ(0u, tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_EQ(static_cast<tcflag_t>(CLOCAL | CREAD), tio.c_cflag & (CLOCAL | CREAD));
    // ICANON would hold bytes back until a line end, and ISIG would turn 0x03 into a signal.
    EXPECT_EQ(0u, tio.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    // IXON would swallow 0x11 and 0x13, ICRNL would turn 0x0D into 0x0A, and ISTRIP would cut 0xFF
    // down to 0x7F.
    EXPECT_EQ(0u, tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
    EXPECT_EQ(0u, tio.c_oflag & OPOST);
    // With VMIN and VTIME both 0 a read returns at once with whatever is there, so the driver
    // itself does no waiting.
    EXPECT_EQ(0, tio.c_cc[VMIN]);
    EXPECT_EQ(0, tio.c_cc[VTIME]);

    // Every byte passes as it is, line ends and control characters too.
    const Bytes binary{0x0D, 0x0A, 0x03, 0x04, 0x11, 0x13, 0x1A, 0x7F, 0x00, 0xFF, 0x0D};
    send(binary);
    Bytes in(binary.size(), 0xEE);
    unsigned received = 0;
    EXPECT_TRUE(port.read(in.data(), static_cast<unsigned>(in.size()), &received));
    EXPECT_EQ(binary, in);
}

TEST_F(ComPort, OpeningFlushesWhatCameBefore)
{
    send(sequence(1, 5));
    COMPortWrapper port;
    ASSERT_TRUE(port.open(kPort));
    send(sequence(9, 3));
    Bytes in(3, 0);
    unsigned received = 0;
    // Without the flush these three bytes would be the start of the first sequence.
    EXPECT_TRUE(port.read(in.data(), 3, &received));
    EXPECT_EQ(sequence(9, 3), in);
}

TEST_F(ComPort, PortsThatCannotBeOpened)
{
    COMPortWrapper port;
    EXPECT_TRUE(port.close()); // never opened
    EXPECT_FALSE(port.open("99999"));
    EXPECT_FALSE(port.isOpen());
    // A file is no terminal.
    const std::string file = (std::filesystem::path(testing::TempDir()) / "not-a-tty").string();
    std::ofstream(file) << "x";
    // The file itself can be opened, so the refusal has to come from its not being a terminal.
    platform::setSerialPortPath("78", file);
    EXPECT_FALSE(port.open("78"));
    EXPECT_FALSE(port.isOpen());
    platform::setSerialPortPath("78", "");
    std::filesystem::remove(file);
    EXPECT_EQ("/dev/ttyACM78", platform::serialPortPath("78"));
}

TEST_F(ComPort, ThePortIsExclusiveWhileOpen)
{
    int exclusive = -1;
    ASSERT_EQ(0, ::ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive));
    EXPECT_EQ(0, exclusive);
    COMPortWrapper port;
    ASSERT_TRUE(port.open(kPort));
    ASSERT_EQ(0, ::ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive));
    EXPECT_EQ(1, exclusive);
    // Closed, the port can be opened again.
    ASSERT_TRUE(port.close());
    // The fixture keeps the slave open, so the flag would outlast the port's descriptor if closing
    // did not take it back.
    ASSERT_EQ(0, ::ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive));
    EXPECT_EQ(0, exclusive);
}

TEST_F(ComPort, TheListenerOpensByNumberAndReopens)
{
    COMPortListener listener(77, "BurstRead_Vyl", 100);
    EXPECT_EQ(2, listener.kind());
    EXPECT_EQ("BurstRead_Vyl", listener.name());
    EXPECT_EQ(100, listener.value());
    EXPECT_TRUE(listener.close()); // never opened
    ASSERT_TRUE(listener.open());
    send(sequence(1, 5));
    // Reopening closes the port and opens it again, flushing what waited.
    ASSERT_TRUE(listener.reopen());
    send(sequence(20, 4));
    Bytes in(4, 0);
    unsigned received = 0;
    EXPECT_TRUE(listener.read(in.data(), 4, &received));
    EXPECT_EQ(sequence(20, 4), in);
    EXPECT_TRUE(listener.close());

    COMPortListener missing(99999, "x", 0);
    EXPECT_FALSE(missing.open());
    // Reopening a port that was never opened still ends in the failed open.
    EXPECT_FALSE(missing.reopen());
    EXPECT_TRUE(missing.close());
}

} // namespace
