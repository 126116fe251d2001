// Box art end to end: handles whose web host is a plain HTTP peer on 127.0.0.1, with a file
// cache, a memory cache or none; downloads, revalidation, failures and what lands on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HandleTestSupport.h"
#include "NonRegularFiles.h"
#include "TempFolder.h"
#include "boxart/BoxArtDownloader.h"
#include "boxart/BoxArtFiles.h"
#include "handle/RKHandleImpl.h"
#include "stdsoap2.h"

namespace {

// Its request counts run for the whole process, so tests compare against a count they take before
// acting, not against absolute numbers.
rktest::ScriptedPeer* server = nullptr;

// The web host is read once per process: point it at the peer before the first handle.
const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&server, rktest::PlainPeer()));

// Downloads send this value, the cache must hand it back unchanged, and a revalidation must return
// it in If-Modified-Since.
const char kLastModified[] = "Tue, 01 Mar 2011 10:00:00 GMT";

// A 200 answer with the body, its Content-Length and optional further header lines.
std::string Ok(const std::string& body, const std::string& headers = "")
{
    // The extra header lines go before Content-Length, so each of them must end in CR LF, as
    // WithLastModified's output does.
    return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string WithLastModified(const char* text)
{
    return std::string("Last-Modified: ") + text + "\r\n";
}

// A 304 reply carries no headers and no body, so the cached copy must be answered from what is
// already stored.
const char kNotModified[] = "HTTP/1.1 304 Not Modified\r\n\r\n";

std::string WebAddress(const std::string& path)
{
    // This full web address is what Image returns when no image file is stored locally.
    return "http://" + server->HostPort() + path;
}

// Holds ReadBoxArt's outputs: found is false when there is no row, and data holds bytes only in
// the memory cache (the file cache leaves it empty).
struct Row {
    bool found = false;
    unsigned size = 0;
    std::string lastModified;
    unsigned needUpdate = 0;
    std::string data;
};

class BoxArtTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // The handle is released before the base tear-down, so it is gone before anything is done
        // to the folder it caches in.
        RK_WS_release(&handle_);
        TempFolderTest::TearDown();
    }

    void Init(int cacheType, unsigned cacheData = RK_WS_CACHE_DATA_BOXART, const char* proxyHost = nullptr)
    {
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.CacheType = cacheType;
        p.CacheData = cacheData;
        p.CachePath = m_Dir.c_str();
        p.ProxyHost = proxyHost;
        // Because the proxy port refuses connections, any download routed through the proxy would
        // fail; a download that succeeds therefore went straight to the host.
        p.ProxyPort = rktest::RefusingPort();
        ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle_, &p));
    }

    // RK_WS_getBoxArtImage's answer ("<status>" when it is not 0).
    std::string Image(RK_WS_BoxArtSize size, const char* prefix)
    {
        RK_WS_String out = {};
        const RK_WS_Status status = RK_WS_getBoxArtImage(&handle_, size, prefix, &out);
        // Even on failure the output must carry its type tag, so it can be passed to
        // RK_WS_release.
        EXPECT_NE(nullptr, out.typeTag);
        if (out.typeTag) {
            EXPECT_EQ(RK_WS_TAG_STRING, *out.typeTag);
        }
        // A missing text reads as empty; for example, status -1000 turns the whole answer into
        // "<-1000>".
        std::string text = out.text ? std::string(out.text, out.length) : "";
        RK_WS_release(&out);
        return status == RK_WS_OK ? text : "<" + std::to_string(status) + ">";
    }

    RK_WS_Status ImageData(RK_WS_BoxArtSize size, const char* prefix, std::string& bytes)
    {
        RK_WS_Image out = {};
        const RK_WS_Status status = RK_WS_getBoxArtImageData(&handle_, size, prefix, &out);
        EXPECT_NE(nullptr, out.typeTag);
        if (out.typeTag) {
            EXPECT_EQ(RK_WS_TAG_IMAGE, *out.typeTag);
        }
        // A downloaded image must come back with kind 0, and its bytes pointer must be null
        // exactly when size is 0.
        EXPECT_EQ(0, out.kind);
        EXPECT_EQ(out.size == 0, out.bytes == nullptr);
        bytes = out.bytes ? std::string(reinterpret_cast<char*>(out.bytes), out.size) : "";
        RK_WS_release(&out);
        return status;
    }

    Row StoredRow(const char* prefix, RK_WS_BoxArtSize size)
    {
        Row row;
        RKString lastModified, data;
        // Reading the handle's cache directly shows what was stored, without going through the API
        // that might download again.
        row.found = handle_.instance->m_Cache->ReadBoxArt(prefix, size, row.size, lastModified, row.needUpdate, data);
        row.lastModified = lastModified.c_str();
        row.data.assign(data.c_str(), data.length());
        return row;
    }

    // This marks every stored box-art row for revalidation, which sets its needUpdate to 1.
    void MarkForRevalidation() { ASSERT_EQ(RK_WS_OK, RK_WS_updateLocalCache(&handle_, RK_WS_CACHE_DATA_BOXART)); }

    // Names in the cache folder other than the database.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir)) {
            const std::string name = entry.path().filename().string();
            // Extensions are compared, so the database and any files beside it that end in .rk are
            // left out.
            if (entry.path().extension() != ".rk")
                names.push_back(name);
        }
        // Sorting makes the list comparable with an expected vector, whatever order the directory
        // is read in.
        std::sort(names.begin(), names.end());
        return names;
    }

    static size_t Requests() { return server->Requests().size(); }
    static std::string LastRequest() { return server->Heads().back(); }

    RK_WS_Handle handle_ = {};
};

struct NameCase {
    RK_WS_BoxArtSize size;
    const char* prefix;
    const char* requestPath;
    const char* fileName;
};

TEST_F(BoxArtTest, FileCacheDownloadsOnceIntoTheNamedFile)
{
    Init(RK_WS_CACHE_FILE);
    // Size 1 maps to folder and suffix 175, and size 0 to 95; size 6 uses folder 135s but suffix
    // 135. The space in T 1 is sent as %20 but kept as is in the file name.
    const NameCase cases[] = {
        {1, "ABC123", "/images/boxart/175/ABC123175.jpg", "ABC123175.jpg"},
        {6, "SIX", "/images/boxart/135s/SIX135.jpg", "SIX135.jpg"},
        {0, "T 1", "/images/boxart/95/T%20195.jpg", "T 195.jpg"},
    };
    for (const NameCase& c : cases) {
        const std::string body = std::string("jpeg of ") + c.prefix;
        server->Enqueue(rktest::Reply::Raw({Ok(body, WithLastModified(kLastModified))}));
        const size_t before = Requests();
        EXPECT_EQ(Path(c.fileName), Image(c.size, c.prefix)) << c.prefix;
        // Exactly one request per first download.
        ASSERT_EQ(before + 1, Requests());
        const std::string request = LastRequest();
        EXPECT_EQ(0u, request.find(std::string("GET ") + c.requestPath + " HTTP/1.1\r\n")) << request;
        // The header order here is User-Agent then Host, and the blank line shows that no other
        // header follows.
        EXPECT_NE(std::string::npos, request.find("User-Agent: RKWSLib\r\nHost: " + server->HostPort() + "\r\n\r\n"));
        // Nothing is stored yet, so there is no date to revalidate against.
        EXPECT_EQ(std::string::npos, request.find("If-Modified-Since"));
        EXPECT_EQ(body, testkit::ReadFile(Path(c.fileName)));
        const Row row = StoredRow(c.prefix, c.size);
        EXPECT_TRUE(row.found);
        EXPECT_EQ(body.size(), row.size);
        EXPECT_EQ(kLastModified, row.lastModified);
        EXPECT_EQ(0u, row.needUpdate);
        // The file cache keeps the bytes only in the file, never in the row.
        EXPECT_EQ("", row.data);

        // The stored file answers without a request, as path and as bytes.
        EXPECT_EQ(Path(c.fileName), Image(c.size, c.prefix));
        std::string bytes;
        EXPECT_EQ(RK_WS_OK, ImageData(c.size, c.prefix, bytes));
        EXPECT_EQ(body, bytes);
        // The request count has not moved, so both later answers came from the stored file.
        EXPECT_EQ(before + 1, Requests());
    }
}

TEST_F(BoxArtTest, UnknownSizeHasEmptyFolderAndSuffix)
{
    Init(RK_WS_CACHE_NONE, 0);
    // Size 13 has no folder or suffix: the path keeps its empty segment, giving
    // /images/boxart//P.jpg.
    EXPECT_EQ(WebAddress("/images/boxart//P.jpg"), Image(13, "P"));
}

TEST_F(BoxArtTest, RevalidationKeepsOrReplacesTheFile)
{
    Init(RK_WS_CACHE_FILE);
    const std::string file = Path("R175.jpg");
    server->Enqueue(rktest::Reply::Raw({Ok("first", WithLastModified(kLastModified))}));
    ASSERT_EQ(file, Image(1, "R"));

    // Marked stale: the stored Last-Modified goes out; 304 keeps the file and clears the mark.
    MarkForRevalidation();
    // The mark is visible in the row before any request goes out.
    EXPECT_EQ(1u, StoredRow("R", 1).needUpdate);
    server->Enqueue(rktest::Reply::Raw({kNotModified}));
    EXPECT_EQ(file, Image(1, "R"));
    EXPECT_NE(std::string::npos, LastRequest().find(std::string("If-Modified-Since: ") + kLastModified + "\r\n"));
    EXPECT_EQ("first", testkit::ReadFile(file));
    Row row = StoredRow("R", 1);
    EXPECT_EQ(0u, row.needUpdate);
    EXPECT_EQ(kLastModified, row.lastModified);
    // 5 is the length of "first", the body kept from the first download.
    EXPECT_EQ(5u, row.size);

    // A changed image replaces the file and its row.
    MarkForRevalidation();
    const char newer[] = "Wed, 02 Mar 2011 11:00:00 GMT";
    server->Enqueue(rktest::Reply::Raw({Ok("second!", WithLastModified(newer))}));
    EXPECT_EQ(file, Image(1, "R"));
    EXPECT_EQ("second!", testkit::ReadFile(file));
    row = StoredRow("R", 1);
    EXPECT_EQ(newer, row.lastModified);
    // 7 is the length of "second!": the size follows the new body.
    EXPECT_EQ(7u, row.size);
    EXPECT_EQ(0u, row.needUpdate);

    // A revalidation that fails keeps the file, the row and the mark.
    MarkForRevalidation();
    // The peer closes the connection without answering.
    server->Enqueue(rktest::Reply::Closed());
    EXPECT_EQ(file, Image(1, "R"));
    EXPECT_EQ("second!", testkit::ReadFile(file));
    EXPECT_EQ(1u, StoredRow("R", 1).needUpdate);
    // A single name remains, so a failed revalidation leaves no temporary file behind.
    EXPECT_EQ(std::vector<std::string>{"R175.jpg"}, Files());
}

TEST_F(BoxArtTest, MissingFileIsFetchedAgain)
{
    Init(RK_WS_CACHE_FILE);
    server->Enqueue(rktest::Reply::Raw({Ok("one", WithLastModified(kLastModified))}));
    ASSERT_EQ(Path("M175.jpg"), Image(1, "M"));
    // The row stays while its file is gone, so the cache must check that the file exists, not just
    // that the row does.
    std::filesystem::remove(Path("M175.jpg"));
    server->Enqueue(rktest::Reply::Raw({Ok("two")}));
    std::string bytes;
    EXPECT_EQ(RK_WS_OK, ImageData(1, "M", bytes));
    EXPECT_EQ("two", bytes);
    EXPECT_EQ("two", testkit::ReadFile(Path("M175.jpg")));
    // The second answer had no Last-Modified, so the row was rewritten rather than keeping the old
    // date.
    EXPECT_EQ("", StoredRow("M", 1).lastModified);
}

struct FailureCase {
    const char* name;
    rktest::Reply reply;
    RK_WS_Status status;
};

TEST_F(BoxArtTest, FailedDownloadsLeaveNothingBehind)
{
    Init(RK_WS_CACHE_FILE);
    // Each answer fails in a different place: status, length header, size (4194305 is one byte
    // past 4 MiB), end of head, body length, head length, or no answer at all.
    const FailureCase cases[] = {
        {"404", rktest::Reply::Raw({"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}), RK_WS_ERR_NOT_FOUND},
        {"500", rktest::Reply::Raw({"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 1\r\n\r\nx"}), RK_WS_ERR_IO},
        {"no Content-Length", rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nLast-Modified: x\r\n\r\nabc"}), RK_WS_ERR_IO},
        {"Content-Length 0", rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}), RK_WS_ERR_IO},
        {"above the size cap", rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 4194305\r\n\r\nabc"}),
            RK_WS_ERR_IO},
        {"no blank line", rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n"}), RK_WS_ERR_IO},
        {"body cut short", rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}), RK_WS_ERR_IO},
        {"head beyond 2047 bytes",
            rktest::Reply::Raw(
                {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Filler: " + std::string(2100, 'x') + "\r\n\r\nabc"}),
            RK_WS_ERR_IO},
        {"no answer", rktest::Reply::Closed(), RK_WS_ERR_IO},
    };
    for (const FailureCase& c : cases) {
        server->Enqueue(c.reply);
        // The answer is queued twice because Image and ImageData each download once when no file
        // is stored.
        server->Enqueue(c.reply);
        // Without a file the caller gets the web address; the data call reports the failure.
        EXPECT_EQ(WebAddress("/images/boxart/175/F175.jpg"), Image(1, "F")) << c.name;
        std::string bytes;
        EXPECT_EQ(c.status, ImageData(1, "F", bytes)) << c.name;
        EXPECT_EQ("", bytes) << c.name;
        // Neither a partial file nor a row may remain after any of these failures.
        EXPECT_TRUE(Files().empty()) << c.name;
        EXPECT_FALSE(StoredRow("F", 1).found) << c.name;
    }
}

TEST_F(BoxArtTest, StoresExactlyContentLengthBytes)
{
    Init(RK_WS_CACHE_FILE);
    std::string big(5000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    struct {
        const char* prefix;
        rktest::Reply reply;
        std::string expected;
    } cases[] = {
        {"extra", rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcdeEXTRA BYTES"}), "abcde"},
        {"pieces",
            rktest::Reply::Raw({Ok(big).substr(0, 1000), Ok(big).substr(1000, 2500), Ok(big).substr(3500) + "tail"}),
            big},
    };
    for (auto& c : cases) {
        c.reply.beforePiece = rktest::WhenClientReadsAgain();
        server->Enqueue(c.reply);
        std::string bytes;
        EXPECT_EQ(RK_WS_OK, ImageData(2, c.prefix, bytes)) << c.prefix;
        EXPECT_EQ(c.expected, bytes) << c.prefix;
        // Size 2 names its file with the suffix 65.
        EXPECT_EQ(c.expected, testkit::ReadFile(Path(std::string(c.prefix) + "65.jpg"))) << c.prefix;
        EXPECT_EQ(c.expected.size(), StoredRow(c.prefix, 2).size) << c.prefix;
    }
}

// Image files are written in blocks: whatever the size, around a block's end too, the file holds
// exactly the image's bytes in their order, and nothing else is left in the folder.
TEST_F(BoxArtTest, ImagesOfEverySizeAroundTheWriteBlockArriveWhole)
{
    Init(RK_WS_CACHE_FILE);
    const size_t block = BoxArtDownloader::kWriteBlockBytes;
    // The sizes sit on both sides of 2048, of one and two write blocks, and of the image size cap.
    const size_t sizes[] = {1, 2047, 2048, block - 1, block, block + 1, 2 * block - 1, 2 * block + 1,
        BoxArtDownloader::kMaxImageBytes - 1, BoxArtDownloader::kMaxImageBytes};
    std::vector<std::string> expectedFiles;
    for (size_t size : sizes) {
        std::string image(size, '\0');
        // Seeding the linear congruential generator with the size gives each image different
        // bytes; each byte is the top eight bits of the state.
        uint32_t x = static_cast<uint32_t>(size);
        for (char& c : image) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        const std::string prefix = "B" + std::to_string(size);
        server->Enqueue(rktest::Reply::Raw({Ok(image)}));
        EXPECT_EQ(Path(prefix + "175.jpg"), Image(1, prefix.c_str())) << size;
        // A plain boolean keeps gtest from printing images of several megabytes when the
        // comparison fails.
        EXPECT_TRUE(testkit::ReadFile(Path(prefix + "175.jpg")) == image) << size << " bytes differ";
        EXPECT_EQ(size, StoredRow(prefix.c_str(), 1).size);
        expectedFiles.push_back(prefix + "175.jpg");
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    // The folder must hold exactly one file per image, with no leftovers from the block writes.
    EXPECT_EQ(expectedFiles, Files());
}

TEST_F(BoxArtTest, ImageThatCannotBePutInPlaceIsAFileError)
{
    Init(RK_WS_CACHE_FILE);
    // A folder occupying the final name makes it impossible to put the downloaded file in place.
    std::filesystem::create_directory(Path("D175.jpg"));
    server->Enqueue(rktest::Reply::Raw({Ok("abc")}));
    std::string bytes;
    EXPECT_EQ(RK_WS_ERR_FILE, ImageData(1, "D", bytes));
    EXPECT_EQ(std::vector<std::string>{"D175.jpg"}, Files());  // the temporary file is gone
    EXPECT_TRUE(std::filesystem::is_directory(Path("D175.jpg")));
}

// A file of the box-art cache that is no regular file (a folder, a planted FIFO) reads as no image,
// at once and on every file system.
TEST_F(BoxArtTest, AnImageFileThatIsNoRegularFileReadsAsNoImage)
{
    // The same checks run under each root that Roots yields for m_Dir.
    const rktest::PrivateTmpfs tmpfs(Path("tmpfs"));
    for (const std::string& root : tmpfs.Roots(m_Dir)) {
        const std::vector<rktest::NonRegularFile> files = rktest::MakeNonRegularFiles(root);
        for (const rktest::NonRegularFile& file : files) {
            RK_WS_Image image = {};
            // Presetting true shows that SetImageByFile really reports false, rather than the
            // variable keeping its initial value.
            bool read = true;
            // Passing the files to ReturnsInTime lets a read that waits on a FIFO be caught
            // instead of hanging the test.
            EXPECT_TRUE(
                rktest::ReturnsInTime([&] { read = RKUtilities::SetImageByFile(image, file.path.c_str()); }, files))
                << file.kind;
            EXPECT_FALSE(read) << file.kind;
            EXPECT_EQ(nullptr, image.bytes) << file.kind;
            EXPECT_EQ(0u, image.size) << file.kind;
        }
    }
}

TEST_F(BoxArtTest, MemoryCacheKeepsBytesAndAnswersWithTheWebAddress)
{
    Init(RK_WS_CACHE_MEMORY);
    const size_t before = Requests();
    // In the memory cache Image never downloads: it returns the web address and leaves the request
    // count unchanged.
    EXPECT_EQ(WebAddress("/images/boxart/175/MEM175.jpg"), Image(1, "MEM"));
    EXPECT_EQ(before, Requests());

    server->Enqueue(rktest::Reply::Raw({Ok("bytes", WithLastModified(kLastModified))}));
    std::string bytes;
    ASSERT_EQ(RK_WS_OK, ImageData(1, "MEM", bytes));
    EXPECT_EQ("bytes", bytes);
    Row row = StoredRow("MEM", 1);
    // The bytes live in the row's data, not in a file.
    EXPECT_EQ("bytes", row.data);
    EXPECT_EQ(kLastModified, row.lastModified);
    EXPECT_EQ(before + 1, Requests());

    // Stored bytes answer without a request, also after a failed or a 304 revalidation.
    EXPECT_EQ(RK_WS_OK, ImageData(1, "MEM", bytes));
    EXPECT_EQ("bytes", bytes);
    EXPECT_EQ(before + 1, Requests());
    MarkForRevalidation();
    server->Enqueue(rktest::Reply::Closed());
    // A failed revalidation still answers with the stored bytes.
    EXPECT_EQ(RK_WS_OK, ImageData(1, "MEM", bytes));
    EXPECT_EQ("bytes", bytes);
    server->Enqueue(rktest::Reply::Raw({kNotModified}));
    EXPECT_EQ(RK_WS_OK, ImageData(1, "MEM", bytes));
    EXPECT_EQ("bytes", bytes);
    EXPECT_NE(std::string::npos, LastRequest().find("If-Modified-Since: "));
    // The 304 clears the mark, just as it does in the file cache.
    EXPECT_EQ(0u, StoredRow("MEM", 1).needUpdate);
    EXPECT_TRUE(Files().empty());
}

TEST_F(BoxArtTest, WithoutCacheEveryDataCallDownloads)
{
    Init(RK_WS_CACHE_NONE, 0);
    for (const char* body : {"a", "b"}) {
        server->Enqueue(rktest::Reply::Raw({Ok(body)}));
        std::string bytes;
        EXPECT_EQ(RK_WS_OK, ImageData(3, "N", bytes));
        EXPECT_EQ(body, bytes);
    }
    // Without a cache there is nothing to fall back on, so a 304 becomes a status of its own.
    server->Enqueue(rktest::Reply::Raw({"HTTP/1.1 304 Not Modified\r\n\r\n"}));
    std::string bytes;
    EXPECT_EQ(RK_WS_ERR_NOT_MODIFIED, ImageData(3, "N", bytes));
}

TEST_F(BoxArtTest, HttpProxyIsSetAsideForTheDownload)
{
    Init(RK_WS_CACHE_FILE, RK_WS_CACHE_DATA_BOXART, "127.0.0.1");
    soap& ctx = handle_.instance->CatalogueContext();
    const char* proxy = ctx.proxy_host;
    ASSERT_NE(nullptr, proxy);
    server->Enqueue(rktest::Reply::Raw({Ok("direct")}));
    EXPECT_EQ(Path("X175.jpg"), Image(1, "X"));
    // The pointer itself must be the same afterwards, not just equal text.
    EXPECT_EQ(proxy, ctx.proxy_host);
}

TEST_F(BoxArtTest, UnsafePrefixIsRefusedAndWritesNothing)
{
    Init(RK_WS_CACHE_FILE);
    // Refused prefixes are null, empty, anything with a parent step or a slash or backslash, and
    // control characters.
    const char* const prefixes[] = {
        nullptr, "", "../up", "..", "a..b", "sub/x", "/abs", "back\\slash", "ctl\x01", "nl\n"};
    const size_t before = Requests();
    for (const char* prefix : prefixes) {
        const char* name = prefix ? prefix : "(null)";
        EXPECT_EQ("<-1000>", Image(1, prefix)) << name;
        std::string bytes;
        EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, ImageData(1, prefix, bytes)) << name;
    }
    // None of the refused calls sent a request or wrote a file.
    EXPECT_EQ(before, Requests());
    EXPECT_TRUE(Files().empty());

    RK_WS_Handle none = {};
    RK_WS_String text = {};
    // A zeroed handle is refused, yet the output still gets its type tag.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getBoxArtImage(&none, 1, "P", &text));
    EXPECT_EQ(RK_WS_TAG_STRING, *text.typeTag);
    RK_WS_release(&text);
    // A null output is refused as an invalid parameter.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getBoxArtImage(&handle_, 1, "P", nullptr));
}

}  // namespace
