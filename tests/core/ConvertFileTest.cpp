#include "ConversionTestSupport.h"
#include "ConvertFile.h"
#include "StreamErrors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A source changed by someone else while it is converted: one that shrinks is
// a read error and writes nothing; one that grows is read to its new end.
TEST(ConvertFile, SourceShrinkingDuringTheRunIsReadError)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(3 * Chunk));
    const Bytes old = Pattern(10);
    WriteBytes(folder / "out", old);
    TestPump pump([&] { ASSERT_EQ(::truncate((folder / "in").c_str(), Chunk + 1), 0); });

    EXPECT_EQ(ErrorMessage([&] { ConvertFile(folder / "in", folder / "out", pump); }), "Stream read error");
    EXPECT_EQ(ReadBytes(folder / "out"), old);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"in", "out"}));
}

TEST(ConvertFile, SourceGrowingDuringTheRunIsReadToItsNewEnd)
{
    TempFolder folder;
    const Bytes grown = Pattern(2 * Chunk + 7);
    WriteBytes(folder / "in", Bytes(grown.begin(), grown.begin() + Chunk + 3));
    TestPump pump([&] {
        if (pump.calls == 1)
            WriteBytes(folder / "in", grown);
    });

    ConvertFile(folder / "in", folder / "out", pump);
    EXPECT_EQ(ReadBytes(folder / "out"), Swapped(grown));
}

// A pipe as destination, with a reader that keeps the count and the last bytes.
class PipeReader {
public:
    explicit PipeReader(const std::string& path)
    {
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a pipe");
        // Open before the writer, so that its open finds a reader.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::fcntl(fd_, F_SETFL, 0);
        thread_ = std::thread([this] {
            // Linux reports no end before a writer has come, so this waits for the first one.
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, -1);
            Bytes chunk(1 << 20);
            ssize_t got = 0;
            while ((got = ::read(fd_, chunk.data(), chunk.size())) > 0) {
                if (count == 0)
                    first.assign(chunk.begin(), chunk.begin() + std::min<ssize_t>(got, 2));
                count += static_cast<std::int64_t>(got);
                last.insert(last.end(), chunk.begin(), chunk.begin() + got);
                if (last.size() > 3)
                    last.erase(last.begin(), last.end() - 3);
            }
        });
    }
    ~PipeReader()
    {
        Finish();
    }
    // Waits for the writer to close its end.
    void Finish()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::int64_t count = 0;
    Bytes first;
    Bytes last;

private:
    int fd_ = -1;
    std::thread thread_;
};

// Past every 32-bit count, signed or not: a count that wraps loses the end or
// refuses the file. Sparse, into a pipe: nothing of it is held on disk or in memory.
TEST(ConvertFile, SourcePastTwoGiBIsConvertedWhole)
{
    TempFolder folder;
    const std::int64_t length = (std::int64_t{1} << 31) + 3;
    WriteSparse(folder / "large.rom", length);
    PipeReader reader(folder / "pipe");

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "large.rom", folder / "pipe"); });
    reader.Finish();

    EXPECT_EQ(message, "no error");
    EXPECT_EQ(reader.count, length);
    EXPECT_EQ(reader.first, (Bytes{0x0B, 0x0A})) << "the first pair swapped";
    EXPECT_EQ(reader.last, (Bytes{0x02, 0x01, 0x03})) << "the last pair swapped, the lone last byte kept";
}

// A pipe keeps what it was given: a source that fails must fail before the first byte goes.
TEST(ConvertFile, SourceFailingGivesPipeNothing)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(3 * Chunk));
    PipeReader reader(folder / "pipe");
    TestPump pump([&] { ::truncate((folder / "in").c_str(), Chunk); });

    const std::string message = ErrorMessage([&] { ConvertFile(folder / "in", folder / "pipe", pump); });
    reader.Finish();

    EXPECT_EQ(message, "Stream read error");
    EXPECT_EQ(reader.count, 0);
}

// A reader that never reads must not hold the window for good: its pump may give the wait up.
TEST(ConvertFile, StalledPipeIsGivenUpWhenThePumpSays)
{
    TempFolder folder;
    WriteBytes(folder / "in", Pattern(4 * Chunk));
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const int idleReader = ::open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(idleReader, 0);
    class GivingUp final : public TPump {
    public:
        void operator()() override {}
        bool GiveUpWaiting() override { return ++waits == 3; }
        int waits = 0;
    } pump;

    const int result = InChild([&] {
        ::alarm(10);
        const std::string message = ErrorMessage([&] { ConvertFile(folder / "in", folder / "pipe", pump); });
        return message == "Stream write error" && pump.waits == 3 ? 0 : 1;
    });
    ::close(idleReader);

    EXPECT_EQ(result, 0) << "1: another message or count, -14: it hung";
}

}
