// The reader's data path: full chunks from whole and short pieces, "read again" answers, pending
// buffer requests and the buffer-free event (also when it overtakes the request), a chunk cut
// short by a stop, and the error end of a playback.
#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace wvplayback;

// The pushed chunks, whole.
std::vector<uint8_t> PushedStream()
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& chunk : vexapbstandin::Pushed())
        all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
}

std::vector<size_t> ReadRooms(size_t count)
{
    std::vector<size_t> rooms;
    const std::string read = "WV_GetData ";
    for (const std::string& line : wvclientstandin::Recorder().Lines())
        if (line.rfind(read, 0) == 0 && rooms.size() < count)
            rooms.push_back(std::stoul(line.substr(read.size())));
    return rooms;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct PieceCase {
    size_t piece;
    std::vector<size_t> rooms;  // of the first reads
};

class PieceTest : public PlaybackTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(PieceTest, ChunksAreFilledFromPiecesAndPushedWhole)
{
    wvclientstandin::DataScript data;
    data.pieceSize = GetParam().piece;
    data.length = 3 * kChunk;
    wvclientstandin::SetData(data);
    DriveTo(kPlaying);
    WaitFor([] { return vexapbstandin::Pushed().size() == 3; }, "three pushed chunks");
    EXPECT_EQ(PushedStream(), wvclientstandin::StreamBytes(0, 3 * kChunk));
    EXPECT_THAT(ReadRooms(GetParam().rooms.size()), ::testing::ElementsAreArray(GetParam().rooms));
    ASSERT_EQ(Stop(), WV_Status_OK);
    // Three full chunks; a buffer obtained once the stream had ended goes back empty at the stop.
    std::vector<std::string> sent;
    for (const vexapbstandin::Call& c : vexapbstandin::Calls()) {
        if (c.name == "IVexaPb_Ctrl_GetBuffer") {
            EXPECT_EQ(c.args.at(1), "131072") << c.Line();
        } else if (c.name == "IVexaPb_Ctrl_SendData") {
            sent.push_back(c.args.at(1));
        }
    }
    ASSERT_GE(sent.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(sent.begin(), sent.begin() + 3), Each("131072"));
    EXPECT_THAT(std::vector<std::string>(sent.begin() + 3, sent.end()), Each("0"));
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 0);
    EXPECT_EQ(CountOf(Console(), "Read:131072"), 3u);
    // The long pause only follows the empty answers once the stream has ended.
    uint64_t dataReads = 3 * ((kChunk + GetParam().piece - 1) / GetParam().piece);
    EXPECT_EQ(static_cast<uint64_t>(PauseCount().retry.load()), wvclientstandin::DataCalls() - dataReads);
}
INSTANTIATE_TEST_SUITE_P(Pieces, PieceTest,
    ::testing::Values(PieceCase{kChunk, {kChunk, kChunk, kChunk}},
        PieceCase{0x8000, {kChunk, 0x18000, 0x10000, 0x8000, kChunk}},
        PieceCase{50000, {kChunk, 81072, 31072, kChunk, 81072}}));  // the last piece is cut to the room

TEST_F(PlaybackTest, ReadAgainAnswerCostsTheLongPauseAndKeepsItsBytes)
{
    wvclientstandin::DataScript data;
    data.pieceSize = 50000;
    data.statuses = {WV_Status_Data_2000, WV_Status_Data_Warning, WV_Status_Data_2001};
    data.length = 2 * kChunk;
    wvclientstandin::SetData(data);
    DriveTo(kPlaying);
    WaitFor([] { return vexapbstandin::Pushed().size() == 2; }, "two pushed chunks");
    ASSERT_EQ(Stop(), WV_Status_OK);
    EXPECT_EQ(PushedStream(), wvclientstandin::StreamBytes(0, 2 * kChunk));
    // The one read-again answer, and the empty answers once the stream has ended (6 reads carry it).
    EXPECT_EQ(static_cast<uint64_t>(PauseCount().retry.load()), 1 + wvclientstandin::DataCalls() - 6);
    EXPECT_EQ(CountOf(Console(), "WARNING: WV_GetData returned status 2014"), 1u);
}

TEST_F(PlaybackTest, PendingBufferRequestWaitsForTheBufferFreeEvent)
{
    std::mutex m;
    std::vector<int> pendingAtRequest;  // the adapter's pending count at each buffer request
    DuringPlayerCalls([&](const vexapbstandin::Call& call) {
        if (call.name == "IVexaPb_Ctrl_GetBuffer") {
            std::lock_guard<std::mutex> lock(m);
            pendingAtRequest.push_back(PendingRequests());
        }
    });
    PlayUntilPending();
    EXPECT_EQ(i4_BufferReady, IVEXA_PB_CTRL_BUFFER_PENDING);
    EXPECT_EQ(vexapbstandin::Pushed().size(), 1u);
    EXPECT_EQ(CallCount("IVexaPb_Ctrl_GetBuffer"), 2u);
    int pauses = PauseCount().step;
    WaitFor([&] { return PauseCount().step > pauses + 50; }, "the reader to wait");
    EXPECT_EQ(CallCount("IVexaPb_Ctrl_GetBuffer"), 2u) << "no request while one is pending";

    vexapbstandin::ConsumeBuffers(1);  // the player frees the buffer: event 12
    WaitFor([] { return vexapbstandin::Pushed().size() == 2; }, "the next chunk");
    WaitFor([] { return PendingRequests() == 1; }, "the next pending request");
    ASSERT_EQ(Stop(), WV_Status_OK);
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_THAT(pendingAtRequest, ElementsAre(0, 0, 0, 0));  // back to 0 before each new request
    }
    EXPECT_EQ(CountOf(Console(), "[HOA_MEDIA] [VEXAPlaybackAPI] buffer ready \n"), 1u);
    EXPECT_EQ(CountOf(Console(), "get push buffer pending "), 2u);
    EXPECT_EQ(PushedStream(), wvclientstandin::StreamBytes(0, 2 * kChunk));
    DuringPlayerCalls(nullptr);
}

TEST_F(PlaybackTest, BufferFreeEventBeforeTheRequestIsCountedDoesNotEndTheReader)
{
    vexapbstandin::SetBufferCount(1);
    vexapbstandin::SetAutoConsume(false);
    // The second request answers -100, but the player's buffer-free event has already been
    // delivered during the call, before the reader counts the request as pending.
    std::atomic<int> requests{0};
    DuringPlayerCalls([&](const vexapbstandin::Call& call) {
        if (call.name == "IVexaPb_Ctrl_GetBuffer" && ++requests == 2) {
            vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_BUFF_READY);
            vexapbstandin::WaitIdle();
        }
    });
    DriveTo(kPlaying);
    WaitFor([&] { return requests >= 3; }, "the reader to ask again");
    vexapbstandin::ConsumeBuffers(2);
    WaitFor([] { return vexapbstandin::Pushed().size() >= 2; }, "the next chunk");
    EXPECT_EQ(CurrentState(), kPlaying);
    EXPECT_THAT(Console(), Not(HasSubstr("leave eventHandler")));
    ASSERT_EQ(Stop(), WV_Status_OK);
    DuringPlayerCalls(nullptr);
}

TEST_F(PlaybackTest, ChunkCutShortByAStopGoesBackToThePlayerWithTheBytesRead)
{
    wvclientstandin::DataScript data;
    data.pieceSize = 5000;  // the first chunk takes 27 reads
    wvclientstandin::SetData(data);
    // The third read of the second chunk is held until the stop has begun.
    auto reads = std::make_shared<std::atomic<int>>(0);
    wvclientstandin::Recorder().SetObserver([reads](const std::string& line) {
        if (line.rfind("WV_GetData", 0) == 0 && ++*reads == 30)
            HoldUntil([] { return CurrentState() == kStopping; }, "the stop");
    });
    DriveTo(kPlaying);
    WaitFor([&] { return *reads >= 30; }, "the held read");
    ASSERT_EQ(Stop(), WV_Status_OK);
    ASSERT_EQ(vexapbstandin::Pushed().size(), 2u);
    EXPECT_EQ(vexapbstandin::Pushed()[1], wvclientstandin::StreamBytes(kChunk, 15000));
    EXPECT_THAT(Console(), HasSubstr("Warning, bytesRead:15000 pb status5 "));
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 0);
    EXPECT_EQ(reads->load(), 30) << "nothing is read after the stop";
}

TEST_F(PlaybackTest, PausedReaderReadsNothingAndGoesOnWhenPlayed)
{
    wvclientstandin::DataScript data;
    data.pieceSize = 1000;
    wvclientstandin::SetData(data);  // endless
    DriveTo(kPlaying);
    WaitFor([] { return !vexapbstandin::Pushed().empty(); }, "a pushed chunk");
    ASSERT_EQ(Pause(), WV_Status_OK);
    // A chunk being filled when the pause came is completed; then the reader rests: it pauses again
    // and again in the paused state without reading.
    WaitFor([] { return PauseCount().resting > 0; }, "the reader to rest");
    size_t pushed = vexapbstandin::Pushed().size();
    uint64_t reads = wvclientstandin::DataCalls();
    int resting = PauseCount().resting;
    WaitFor([&] { return PauseCount().resting > resting + 20; }, "the reader to rest on");
    EXPECT_EQ(wvclientstandin::DataCalls(), reads);
    EXPECT_EQ(vexapbstandin::Pushed().size(), pushed);
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([&] { return vexapbstandin::Pushed().size() > pushed; }, "more chunks");
    EXPECT_EQ(ReaderThreads(), 1u);
}

// How a playback ends in error: the reader sends the error event, then stops the playback itself.
struct ErrorCase {
    const char* name;
    std::function<void()> script;
    const char* line;
    int buffersLeft = 0;  // push buffers the player never got back (one it refused)
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ErrorEndTest : public PlaybackTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorEndTest, ReaderSendsTheErrorEventAndStopsThePlayback)
{
    PlayUntilPending();
    GetParam().script();
    vexapbstandin::ConsumeBuffers(1);  // the reader goes on, into the failure
    // The state turns to stopped before the stopped event goes out: wait for the event.
    WaitFor([this] { return Events().size() >= 3; }, "the reader's stop");
    EXPECT_EQ(CurrentState(), kStopped);
    EXPECT_THAT(Events(),
        ElementsAre(WVPlaybackAPI::WV_Event_Playing, WVPlaybackAPI::WV_Event_Error, WVPlaybackAPI::WV_Event_Stopped));
    EXPECT_THAT(Console(), HasSubstr(GetParam().line));
    std::vector<std::string> control = ControlCalls();
    auto stop = std::find(control.begin(), control.end(), "IVexaPb_Ctrl_Stop");
    ASSERT_NE(stop, control.end());
    EXPECT_THAT(std::vector<std::string>(stop, control.end()),
        ElementsAre("IVexaPb_Ctrl_Stop", "IVexaPb_Ctrl_SetMediaInfo", "IVexaPb_Ctrl_ClearVideo"));
    EXPECT_EQ(vexapbstandin::MediaInfos().size(), 2u);  // the record, then none
    EXPECT_FALSE(vexapbstandin::MediaInfos().back().raw.has_value());

    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), GetParam().buffersLeft);

    EXPECT_EQ(Stop(), WV_Status_OK);  // nothing left to stop
    EXPECT_EQ(Events().size(), 3u);
}
INSTANTIATE_TEST_SUITE_P(Causes, ErrorEndTest,
    ::testing::Values(ErrorCase{"read error",
                          [] {
                              wvclientstandin::DataScript data;
                              data.length = kChunk;  // what has been read: the next read fails
                              data.end = static_cast<WVStatus>(2010);
                              wvclientstandin::SetData(data);
                          },
                          "ERROR: WV_GetData returned status 2010"},
        ErrorCase{"buffer refused", [] { vexapbstandin::SetResult("IVexaPb_Ctrl_GetBuffer", -7); },
            "get push buffer failed "},
        ErrorCase{"push refused", [] { vexapbstandin::SetResult("IVexaPb_Ctrl_SendData", -8); },
            "Error, send push data failed ! :-8 ", 1},
        // A library that answers more bytes than the room it was given has overrun the chunk.
        ErrorCase{"more bytes than the room",
            [] {
                wvclientstandin::DataScript data;
                data.overstated = {1};  // the first read of the next chunk
                wvclientstandin::SetData(data);
            },
            "ERROR: WV_GetData returned 131073 bytes for a room of 131072"},
        ErrorCase{"more bytes than the room left",
            [] {
                wvclientstandin::DataScript data;
                data.pieceSize = 40000;
                data.overstated = {3};  // the third read of the next chunk
                wvclientstandin::SetData(data);
            },
            "ERROR: WV_GetData returned 51073 bytes for a room of 51072"}));

TEST_F(PlaybackTest, PlayAfterAReaderErrorStartsANewReader)
{
    PlayUntilPending();
    vexapbstandin::SetResult("IVexaPb_Ctrl_GetBuffer", -7);
    vexapbstandin::ConsumeBuffers(1);
    WaitFor([] { return CurrentState() == kStopped; }, "the reader's stop");
    vexapbstandin::SetResult("IVexaPb_Ctrl_GetBuffer", IVEXA_PB_CTRL_OK);
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([] { return vexapbstandin::Pushed().size() == 2; }, "a pushed chunk of the new reader");
    EXPECT_EQ(ReaderThreads(), 2u);
    EXPECT_EQ(CurrentState(), kPlaying);
}

TEST_F(PlaybackTest, NoStreamDataReachesAnyLog)
{
    wvclientstandin::DataScript data;
    data.pieceSize = 40000;
    data.statuses = {WV_Status_OK, WV_Status_Data_Warning};
    data.length = 3 * kChunk;
    data.end = static_cast<WVStatus>(2010);
    wvclientstandin::SetData(data);
    ASSERT_EQ(Open(), WV_Status_OK);
    ASSERT_EQ(Play(), WV_Status_OK);  // the reader may end the playback before the player plays
    WaitFor([] { return CurrentState() == kStopped; }, "the end of the stream");
    WaitFor([this] { return Console().find("----> _exit leave eventHandler") != std::string::npos; }, "its end");
    std::string logs = Console() + Errors();
    for (const std::string& line : CallLog())
        logs += line + "\n";
    for (uint64_t at = 0; at < 3 * kChunk; at += 4096) {
        std::vector<uint8_t> bytes = wvclientstandin::StreamBytes(at, 12);
        ASSERT_EQ(logs.find(std::string(bytes.begin(), bytes.end())), std::string::npos) << "stream bytes at " << at;
        char hex[40];
        std::snprintf(
            hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
        ASSERT_EQ(logs.find(hex), std::string::npos) << "stream bytes in hex at " << at;
    }
}

}  // namespace
}  // namespace wvtest
