// The data loop allocates nothing per chunk: every allocation made on the loop's thread is
// counted, and a loop over many chunks makes no more of them than a loop over one.

#include "job/CNimbDoc.h"
#include "schedule/ReportList.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"
#include "transfer/Attempt.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/net/ByteStream.h"
#include "transfer/texts/WorkerTexts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

thread_local bool t_counting = false;
thread_local std::uint64_t t_allocations = 0;

void *Allocate(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// `chunks` full reads of 1024 bytes, then the end.
class ChunkStream final : public ByteStream
{
public:
    explicit ChunkStream(std::size_t chunks)
        : m_left(chunks)
    { }

    IoResult Read(void *buffer, std::size_t size, std::size_t &received) override
    {
        received = 0;
        if (m_left == 0)
            return IoResult::Ok;
        --m_left;
        received = std::min(size, kMaxRead);
        std::memset(buffer, 'x', received);
        return IoResult::Ok;
    }
    IoResult Write(const void *, std::size_t) override { return IoResult::Ok; }
    bool EndConfirmed() const override { return true; }

private:
    std::size_t m_left;
};

struct LoopRun
{
    std::uint64_t allocations = 0;
    std::uint64_t received = 0;
    BranchEnd end = BranchEnd::TransferOver;
};

LoopRun RunLoop(std::size_t chunks)
{
    TempDir desktop;
    CNimbDoc job;
    job.SetDesktopDir(desktop.Path().c_str());
    job.m_strFileName = "data.bin";
    job.m_strHost = "alpha";
    ReportList report;
    MemorySettingsStore settings;
    FakeRemoteAccess remoteAccess;
    WorkerEnvironment environment {settings, remoteAccess, {}};
    Attempt attempt(job, report, environment);
    EXPECT_TRUE(attempt.CreateDownloadFile(false));
    ChunkStream stream(chunks);

    LoopRun run;
    t_allocations = 0;
    t_counting = true;
    run.end = attempt.ReceiveToFile(stream, WorkerTexts::kNoDataFromServer, run.received);
    t_counting = false;
    run.allocations = t_allocations;
    return run;
}

} // namespace

void *operator new(std::size_t size)
{
    return Allocate(size);
}
void *operator new[](std::size_t size)
{
    return Allocate(size);
}
// The forms that never throw, so that every form of new meets the delete below.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    if (t_counting)
        ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

TEST(ReceiveAllocation, ManyChunksAllocateNoMoreThanOne)
{
    const LoopRun one = RunLoop(1);
    const LoopRun many = RunLoop(4096);
    EXPECT_EQ(one.received, 1024u);
    EXPECT_EQ(many.received, 4096u * 1024u);
    EXPECT_EQ(many.end, BranchEnd::TransferOver);
    EXPECT_EQ(many.allocations, one.allocations);
}
