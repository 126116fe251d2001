// Response cache on a real SQLite file in a temporary folder, and in memory.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RawDatabase.h"
#include "TempFolder.h"
#include "cache/CacheMgr.h"
#include "base/RKFile.h"
#include "base/RKUtilities.h"
#include "boxart/BoxArtFiles.h"

namespace {

// True when the path exists; access with F_OK tests existence only, not read or write permission.
bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Builds the RKString from pointer and length, so embedded NUL bytes stay part of the value; the
// size is cut to 32 bits.
RKString Bytes(const std::string& s)
{
    return RKString(s.data(), static_cast<uint32_t>(s.size()));
}

// Copies by length, not up to the first NUL, so binary values compare whole.
std::string Str(const RKString& s)
{
    return std::string(s.c_str(), s.length());
}

using rktest::RawDB;

class CacheFileTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Every test of this fixture works on this one database file inside its own temporary
        // folder.
        db_ = Path("1_2_3_4_5_7_0_1.rk");
    }
    // Cache parameters for the fixture's file. path points into db_, so the result must not
    // outlive the fixture. The limit defaults to zero and the type to a file cache.
    RK_WS_CacheParam2 Param(unsigned data, unsigned limit = 0, int type = RK_WS_CACHE_FILE)
    {
        RK_WS_CacheParam2 p;
        p.CacheType = type;
        p.CacheData = data;
        p.CacheLimit = limit;
        p.path = db_.c_str();
        return p;
    }
    // CacheData 7 selects all three kinds. The limits table below shows bit 1 for the catalogue
    // (Service), bit 2 for box art and bit 4 for user data.
    void OpenAll(unsigned limit = 0) { ASSERT_EQ(0, cache_.Open(Param(7, limit))); }
    // Opens its own raw connection, so the count is what is committed in the file.
    long long Rows(const std::string& table) { return RawDB(db_).Number("SELECT COUNT(*) FROM " + table); }

    std::string db_;
    CacheMgr cache_;
};

// The four tables of the cache as written, and the account of the user data beside them.
TEST_F(CacheFileTest, OpenCreatesTheFourTablesAsWrittenAndTheAccountOfTheUserData)
{
    OpenAll();
    RawDB raw(db_);
    const char* const expected[][2] = {
        {"Service",
            "CREATE TABLE Service (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, Size INTEGER, "
            "PRIMARY KEY (Name, Key))"},
        {"BoxArt",
            "CREATE TABLE BoxArt (Prefix TEXT NOT NULL, Dim INTEGER NOT NULL, Size INTEGER, LastModified TEXT, "
            "NeedUpdate INTEGER NOT NULL, TS DATETIME DEFAULT CURRENT_TIMESTAMP, Data BLOB, PRIMARY KEY (Prefix, "
            "Dim))"},
        {"Cache", "CREATE TABLE Cache (ID INTEGER, LastLoadTime TEXT NOT NULL, PRIMARY KEY (ID))"},
        {"Userdata",
            "CREATE TABLE Userdata (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, Size INTEGER, "
            "PRIMARY KEY (Name, Key))"},
        {"UserdataAccount",
            "CREATE TABLE UserdataAccount (ID INTEGER, Account TEXT NOT NULL, Generation INTEGER NOT NULL, "
            "PRIMARY KEY (ID))"},
    };
    // Compares the stored CREATE text character for character, so any change of column order, type
    // or spacing in the schema fails here.
    for (const auto& table : expected)
        EXPECT_EQ(table[1], raw.Text(std::string("SELECT sql FROM sqlite_master WHERE name = '") + table[0] + "'"));
    // No table beyond the five listed may appear.
    EXPECT_EQ(5, raw.Number("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"));
    // The account is kept as a digest (64 hexadecimal digits), never as the token.
    EXPECT_EQ(64, raw.Number("SELECT LENGTH(Account) FROM UserdataAccount WHERE ID = 1"));
    // A freshly created file starts the account at generation 0.
    EXPECT_EQ(0, raw.Number("SELECT Generation FROM UserdataAccount WHERE ID = 1"));
}

TEST_F(CacheFileTest, DatabaseFileIsReadableByItsOwnerOnly)
{
    OpenAll();
    // The write makes sure the file is on disk before stat; the mask 0777 drops the file-type bits
    // so only permissions are compared.
    ASSERT_TRUE(cache_.WriteMetaData("n", "k", "v"));
    struct stat st;
    ASSERT_EQ(0, stat(db_.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

struct LimitCase {
    // Expected limits in bytes for one total limit and one CacheData mask.
    unsigned limit, data, service, boxArt, userData;
};

TEST(CacheLimits, SplitFifteenSeventyFifteenAndTheRestToTheLargestSelectedShare)
{
    // With 409600 and all kinds, 15% is 61440 and 70% is 286720, together 409600. A kind left out
    // hands its share to the largest selected one, so mask 5 gives user data 286720 + 61440 =
    // 348160, and mask 3 gives box art the same. For 358401, 15% is 53760.15, taken as 53760, and
    // 70% is 250880.7, taken as 250880. The 1 byte left goes to box art, giving 250881.
    const LimitCase cases[] = {
        {409600, 7, 61440, 286720, 61440},
        {409600, 5, 61440, 0, 348160},
        {409600, 1, 409600, 0, 0},
        {409600, 2, 0, 409600, 0},
        {409600, 3, 61440, 348160, 0},
        {0, 7, 0, 0, 0},
        {358401, 7, 53760, 250881, 53760},
        {409600, 0, 0, 0, 0},
    };
    for (const LimitCase& c : cases) {
        CacheMgr cache;
        RK_WS_CacheParam2 p;
        p.CacheType = RK_WS_CACHE_MEMORY;
        p.CacheData = c.data;
        p.CacheLimit = c.limit;
        ASSERT_EQ(0, cache.Open(p));
        EXPECT_EQ(c.service, cache.ServiceLimit()) << c.limit << "/" << c.data;
        EXPECT_EQ(c.boxArt, cache.BoxArtLimit()) << c.limit << "/" << c.data;
        EXPECT_EQ(c.userData, cache.UserDataLimit()) << c.limit << "/" << c.data;
        cache.Close();
        // Close sets every share back to zero.
        EXPECT_EQ(0u, cache.ServiceLimit() + cache.BoxArtLimit() + cache.UserDataLimit());
    }
}

TEST_F(CacheFileTest, MetaDataKeepsAnyBytesUnderNameAndKey)
{
    OpenAll();
    // Eleven bytes including two NULs; anything handling it as a C string would keep only the
    // first three.
    const std::string value("\x1f\x8b\x08\0zip\0ped", 11);
    ASSERT_TRUE(cache_.WriteMetaData("getTitles", "1,1,10,0", Bytes(value)));
    ASSERT_TRUE(cache_.WriteMetaData("getNavigation", "", "nav"));
    // Preset so the miss below can show that a failed read empties out.
    RKString out("stale");
    ASSERT_TRUE(cache_.ReadMetaData("getTitles", "1,1,10,0", out));
    EXPECT_EQ(value, Str(out));
    ASSERT_TRUE(cache_.ReadMetaData("getNavigation", "", out));
    EXPECT_EQ("nav", Str(out));
    EXPECT_FALSE(cache_.ReadMetaData("getTitles", "1,1,10,1", out));
    EXPECT_TRUE(out.empty());
    // Size holds the full byte length, 11, not the length up to the first NUL.
    EXPECT_EQ(
        static_cast<long long>(value.size()), RawDB(db_).Number("SELECT Size FROM Service WHERE Name = 'getTitles'"));
}

TEST_F(CacheFileTest, ArgumentsThatAreRefused)
{
    OpenAll();
    RKString out("stale");
    EXPECT_FALSE(cache_.WriteMetaData("n", "k", ""));
    EXPECT_FALSE(cache_.WriteMetaData("", "k", "v"));
    EXPECT_FALSE(cache_.ReadMetaData("", "k", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(cache_.WriteUserData("n", "k", ""));
    EXPECT_FALSE(cache_.UpdateLastCacheLoadTime(""));
    EXPECT_FALSE(cache_.WriteBoxArt("", 1, 10, "", 0, ""));
    // Empty lists and lists of unequal length (two ids, one flag) are both refused.
    EXPECT_FALSE(cache_.WriteWishlistFlags({}, {}));
    EXPECT_FALSE(cache_.WriteWishlistFlags({1, 2}, {true}));
    // None of the refused calls left a row in any of the four tables.
    EXPECT_EQ(0, Rows("Service") + Rows("Userdata") + Rows("BoxArt") + Rows("Cache"));
}

TEST_F(CacheFileTest, KeysAreStoredWholeAndValuesAreNeverPartOfTheSql)
{
    OpenAll();
    // Both keys share their first 255 characters and differ only after them, so two rows show keys
    // are not cut at that length.
    const std::string common(255, 'q');
    ASSERT_TRUE(cache_.WriteMetaData("searchForTitle", (common + "-first").c_str(), "A"));
    ASSERT_TRUE(cache_.WriteMetaData("searchForTitle", (common + "-second").c_str(), "B"));
    // Quotes and a comment marker in name, key and value; reading it back whole and finding three
    // rows shows the text never acted as SQL.
    const char* hostile = "x'); DROP TABLE Service; --";
    ASSERT_TRUE(cache_.WriteMetaData(hostile, hostile, hostile));
    RKString out;
    ASSERT_TRUE(cache_.ReadMetaData("searchForTitle", (common + "-first").c_str(), out));
    EXPECT_EQ("A", Str(out));
    ASSERT_TRUE(cache_.ReadMetaData("searchForTitle", (common + "-second").c_str(), out));
    EXPECT_EQ("B", Str(out));
    ASSERT_TRUE(cache_.ReadMetaData(hostile, hostile, out));
    EXPECT_EQ(hostile, Str(out));
    EXPECT_EQ(3, Rows("Service"));
}

TEST_F(CacheFileTest, EveryKindAnswersOnlyWhenItsBitIsSet)
{
    // Box art alone: every catalogue, user-data and wishlist call is refused, and a refused flag
    // read sets the flag to false.
    ASSERT_EQ(0, cache_.Open(Param(RK_WS_CACHE_DATA_BOXART)));
    RKString out;
    bool flag = true;
    EXPECT_FALSE(cache_.WriteMetaData("n", "k", "v"));
    EXPECT_FALSE(cache_.ReadMetaData("n", "k", out));
    EXPECT_FALSE(cache_.UpdateLastCacheLoadTime("t"));
    EXPECT_FALSE(cache_.WriteUserData("n", "k", "v"));
    EXPECT_FALSE(cache_.PurgeUserData(""));
    EXPECT_FALSE(cache_.WriteWishlistFlag(5, true));
    EXPECT_FALSE(cache_.ReadWishlistFlag(5, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(cache_.WriteBoxArt("P", 1, 10, "lm", 0, ""));

    // Reopening the same object with another mask replaces the first one; box-art calls are now
    // refused, and a refused read zeroes size and need.
    ASSERT_EQ(0, cache_.Open(Param(RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA)));
    unsigned size = 9, need = 9;
    RKString lm, data;
    EXPECT_FALSE(cache_.ReadBoxArt("P", 1, size, lm, need, data));
    EXPECT_EQ(0u, size + need);
    EXPECT_FALSE(cache_.SetBoxArtNeedUpdate());
    EXPECT_TRUE(cache_.WriteMetaData("n", "k", "v"));
    EXPECT_TRUE(cache_.WriteUserData("n", "k", "v"));
}

TEST(CacheDisabled, NothingAnswersBeforeOpenOrAfterClose)
{
    CacheMgr cache;
    RKString out("x");
    // Before Open nothing is enabled, and a miss still empties out.
    EXPECT_FALSE(cache.Enabled());
    EXPECT_FALSE(cache.WriteMetaData("n", "k", "v"));
    EXPECT_FALSE(cache.ReadMetaData("n", "k", out));
    EXPECT_TRUE(out.empty());
    RK_WS_CacheParam2 p;
    p.CacheType = RK_WS_CACHE_NONE;
    p.CacheData = 7;
    // The none type opens without error but leaves the cache disabled.
    EXPECT_EQ(0, cache.Open(p));
    EXPECT_FALSE(cache.Enabled());
    EXPECT_FALSE(cache.WriteMetaData("n", "k", "v"));
    p.CacheType = 5;  // no such cache type
    // An unknown type is an error and still leaves the cache disabled.
    EXPECT_NE(0, cache.Open(p));
    EXPECT_FALSE(cache.Enabled());
}

TEST_F(CacheFileTest, ServiceOverflowEmptiesServiceAndUserDataBeforeTheInsert)
{
    ASSERT_EQ(0, cache_.Open(Param(RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA, 409600)));
    // Mask 5 at 409600 gives the catalogue 15%, the 61440 of the limits table.
    ASSERT_EQ(61440u, cache_.ServiceLimit());
    const RKString big = Bytes(std::string(30000, 'v'));
    ASSERT_TRUE(cache_.WriteUserData("getMyVideos", "1", "mine"));
    // Writes of 30000 bytes each. The check is on what is stored before the insert, so the third
    // write (60000 stored) is taken and brings the total to 90000.
    ASSERT_TRUE(cache_.WriteMetaData("getTitles", "1", big));
    ASSERT_TRUE(cache_.WriteMetaData("getTitles", "2", big));
    ASSERT_TRUE(cache_.WriteMetaData("getTitles", "3", big));  // 60000 was still within the limit
    EXPECT_EQ(3, Rows("Service"));
    ASSERT_TRUE(cache_.WriteMetaData("getTitles", "4", big));  // 90000 is not
    RKString out;
    // The overflow emptied Service and Userdata, then inserted row 4, which is the one row left.
    EXPECT_FALSE(cache_.ReadMetaData("getTitles", "1", out));
    EXPECT_TRUE(cache_.ReadMetaData("getTitles", "4", out));
    EXPECT_FALSE(cache_.ReadUserData("getMyVideos", "1", out));
    EXPECT_EQ(1, Rows("Service"));
    EXPECT_EQ(0, Rows("Userdata"));
}

TEST_F(CacheFileTest, UserDataOverflowAlsoEmptiesBothTables)
{
    ASSERT_EQ(0, cache_.Open(Param(RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA, 409600)));
    ASSERT_TRUE(cache_.WriteMetaData("getNavigation", "", "nav"));
    const RKString big = Bytes(std::string(200000, 'u'));
    // 200000-byte values against the user-data share of 348160 (mask 5 at 409600).
    ASSERT_TRUE(cache_.WriteUserData("getWishlistItems", "1", big));
    ASSERT_TRUE(cache_.WriteUserData("getWishlistItems", "2", big));  // 200000 is within 348160
    ASSERT_TRUE(cache_.WriteUserData("getWishlistItems", "3", big));  // 400000 is not
    // The user-data overflow took the catalogue row as well, leaving only the third user-data row.
    EXPECT_EQ(0, Rows("Service"));
    EXPECT_EQ(1, Rows("Userdata"));
}

class BoxArtEvictionTest : public CacheFileTest {
protected:
    void SetUp() override
    {
        CacheFileTest::SetUp();
        // Mask 2 alone gives box art the whole 409600.
        ASSERT_EQ(0, cache_.Open(Param(RK_WS_CACHE_DATA_BOXART, 409600)));
        ASSERT_EQ(409600u, cache_.BoxArtLimit());
    }
    // Image file path derived from the database path, the prefix and the dimension.
    std::string Image(const char* prefix, int dim)
    {
        return Str(RKUtilities::GetBoxArtImageFileName(db_.c_str(), prefix, dim));
    }
    // Stores an entry with its image file, as the box-art download does.
    bool Store(const char* prefix, int dim, unsigned size = 100000)
    {
        // The file is written before the row, so eviction has a file to delete.
        testkit::WriteFile(Image(prefix, dim), "jpeg");
        return cache_.WriteBoxArt(prefix, dim, size, "Tue, 01 Mar 2011 10:00:00 GMT", 0, "");
    }
};

TEST_F(BoxArtEvictionTest, EvictsEverySizeOfTheOldestPrefixesWithAllTheirFiles)
{
    // Ten small entries are the oldest rows; a later size of the first prefix lies outside them.
    const char* const prefixes[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
    for (const char* prefix : prefixes)
        ASSERT_TRUE(Store(prefix, 1, 1000));
    ASSERT_TRUE(Store("P0", 6, 200000));
    ASSERT_TRUE(Store("KEEP", 1, 200000));  // 410000 bytes now, one entry past the limit
    EXPECT_EQ(12, Rows("BoxArt"));
    // 10 × 1000 + 200000 + 200000 = 410000 bytes exceeds 409600, so this write evicts. Dropping
    // only the ten small rows would leave 400000, within the limit. P0 at dimension 6 goes too
    // because its prefix went, and KEEP and NEW are the two rows left.
    ASSERT_TRUE(Store("NEW", 1, 1000));
    EXPECT_EQ(2, Rows("BoxArt"));
    for (const char* prefix : prefixes)
        EXPECT_FALSE(Exists(Image(prefix, 1))) << prefix;
    EXPECT_FALSE(Exists(Image("P0", 6)));
    EXPECT_TRUE(Exists(Image("KEEP", 1)));
    EXPECT_TRUE(Exists(Image("NEW", 1)));
    // Pins the image name for P0 at dimension 6, so a change in the naming helper shows here.
    EXPECT_EQ(Path("P0135.jpg"), Image("P0", 6));
}

TEST_F(BoxArtEvictionTest, NeverEvictsTheEntryBeingWritten)
{
    // Five entries of 100000 make 500000, over the 409600 limit, with SELF the oldest.
    ASSERT_TRUE(Store("SELF", 1));
    for (const char* prefix : {"B", "C", "D", "E"})
        ASSERT_TRUE(Store(prefix, 1));
    // Revalidating the oldest entry rewrites it while the table is over its limit.
    ASSERT_TRUE(cache_.WriteBoxArt("SELF", 1, 100000, "Wed, 02 Mar 2011 10:00:00 GMT", 0, ""));
    // SELF survives with its file and its new Last-Modified, while the other four are evicted.
    EXPECT_TRUE(Exists(Image("SELF", 1)));
    unsigned size = 0, need = 1;
    RKString lm, data;
    ASSERT_TRUE(cache_.ReadBoxArt("SELF", 1, size, lm, need, data));
    EXPECT_EQ("Wed, 02 Mar 2011 10:00:00 GMT", Str(lm));
    EXPECT_EQ(1, Rows("BoxArt"));
}

TEST_F(CacheFileTest, BoxArtRowsAndTheRevalidationMark)
{
    ASSERT_EQ(0, cache_.Open(Param(RK_WS_CACHE_DATA_BOXART)));
    // With an empty data argument the row holds no bytes, and a read hands back empty data over
    // the preset x.
    ASSERT_TRUE(cache_.WriteBoxArt("ABC", 1, 1234, "Tue, 01 Mar 2011", 0, ""));
    ASSERT_TRUE(cache_.WriteBoxArt("ABC", 2, 99, "", 0, ""));
    unsigned size = 0, need = 7;
    RKString lm, data("x");
    ASSERT_TRUE(cache_.ReadBoxArt("ABC", 1, size, lm, need, data));
    EXPECT_EQ(1234u, size);
    EXPECT_EQ("Tue, 01 Mar 2011", Str(lm));
    EXPECT_EQ(0u, need);
    EXPECT_TRUE(data.empty());
    // Marks the dimension-2 row too, which was never read, not only the one read before.
    ASSERT_TRUE(cache_.SetBoxArtNeedUpdate());
    ASSERT_TRUE(cache_.ReadBoxArt("ABC", 2, size, lm, need, data));
    EXPECT_EQ(1u, need);
    // A missing dimension is a miss and zeroes size and need.
    EXPECT_FALSE(cache_.ReadBoxArt("ABC", 3, size, lm, need, data));
    EXPECT_EQ(0u, size + need);
}

TEST_F(CacheFileTest, LastCacheLoadTimeEmptiesTheCatalogueOnlyWhenItChanges)
{
    OpenAll();
    ASSERT_TRUE(cache_.UpdateLastCacheLoadTime("2011-03-05T10:00:00"));
    ASSERT_TRUE(cache_.WriteMetaData("getNavigation", "", "nav"));
    // Writing the same time again keeps the catalogue. A different time empties it and replaces
    // the value in the single Cache row, ID 1.
    ASSERT_TRUE(cache_.UpdateLastCacheLoadTime("2011-03-05T10:00:00"));
    EXPECT_EQ(1, Rows("Service"));
    ASSERT_TRUE(cache_.UpdateLastCacheLoadTime("2011-03-06T10:00:00"));
    EXPECT_EQ(0, Rows("Service"));
    EXPECT_EQ("2011-03-06T10:00:00", RawDB(db_).Text("SELECT LastLoadTime FROM Cache WHERE ID = 1"));
}

TEST_F(CacheFileTest, PurgesAndWishlistFlags)
{
    OpenAll();
    // Three listing names and getNavigation in the catalogue; after the next three writes Userdata
    // holds the item list and two flags.
    for (const char* name : {"getTitleListing", "getTvEpisodeListing", "getAllTvEpisodeListings", "getNavigation"})
        ASSERT_TRUE(cache_.WriteMetaData(name, "1", "v"));
    ASSERT_TRUE(cache_.WriteUserData("getWishlistItems", "1", "w"));
    ASSERT_TRUE(cache_.WriteWishlistFlag(42, true));
    // Negative ids are accepted as flag keys; a false flag is still a stored row and reads back as
    // found.
    ASSERT_TRUE(cache_.WriteWishlistFlag(-7, false));

    bool flag = false;
    ASSERT_TRUE(cache_.ReadWishlistFlag(42, flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(cache_.ReadWishlistFlag(-7, flag));
    EXPECT_FALSE(flag);
    flag = true;
    // An unknown id is a miss and clears the flag.
    EXPECT_FALSE(cache_.ReadWishlistFlag(43, flag));
    EXPECT_FALSE(flag);

    // A named purge removes only rows of that name: Service keeps its 4 rows and Userdata keeps
    // the two flags.
    ASSERT_TRUE(cache_.PurgeUserData("getWishlistItems"));
    EXPECT_EQ(4, Rows("Service"));
    EXPECT_EQ(2, Rows("Userdata"));

    ASSERT_TRUE(cache_.RemoveWishlistFlag(42));
    EXPECT_FALSE(cache_.ReadWishlistFlag(42, flag));
    // Removing all flags also drops the three listing names from Service, leaving getNavigation.
    ASSERT_TRUE(cache_.RemoveAllWishlistFlags());
    EXPECT_EQ(0, Rows("Userdata"));
    EXPECT_EQ(1, Rows("Service"));  // the title listings carried the flags

    ASSERT_TRUE(cache_.WriteMetaData("getTitleListing", "1", "v"));
    ASSERT_TRUE(cache_.WriteUserData("getMyVideos", "1", "m"));
    // Purging all user data drops the rewritten listing as well; getNavigation stays.
    ASSERT_TRUE(cache_.PurgeUserData(""));
    EXPECT_EQ(0, Rows("Userdata"));
    EXPECT_EQ(1, Rows("Service"));
}

// ---- The account of the user data ----------------------------------------------------------------

// A second cache on the same file, as another handle or process holds it.
class TwoCachesTest : public CacheFileTest {
protected:
    void SetUp() override
    {
        CacheFileTest::SetUp();
        // Both caches take the same account before Open, so at first both may use the user data.
        cache_.SetAccount("token-a");
        OpenAll();
        other_.SetAccount("token-a");
        ASSERT_EQ(0, other_.Open(Param(7)));
    }
    // Whether cache holds the rows a writer of each kind wrote: user row, flag, listing, catalogue row.
    static std::vector<bool> Sees(CacheMgr& cache)
    {
        // One out is reused; only the success of each read is collected.
        RKString out;
        bool flag = false;
        return {cache.ReadUserData("getMyVideos", "1", out), cache.ReadWishlistFlag(7, flag),
            cache.ReadMetaData("getTitleListing", "7", out), cache.ReadMetaData("getTitles", "1", out)};
    }
    // Writes one row of each kind; which of the writes were taken.
    static std::vector<bool> Writes(CacheMgr& cache)
    {
        // Flag id 7 matches the id Sees reads back.
        return {cache.WriteUserData("getMyVideos", "1", "videos"), cache.WriteWishlistFlags({7}, {true}),
            cache.WriteMetaData("getTitleListing", "7", "listing"), cache.WriteMetaData("getTitles", "1", "titles")};
    }

    CacheMgr other_;
};

TEST_F(TwoCachesTest, UserDataAnswersOnlyTheAccountThatLastPurgedItAll)
{
    using V = std::vector<bool>;
    EXPECT_EQ(Writes(cache_), (V{true, true, true, true}));
    EXPECT_EQ(Sees(other_), (V{true, true, true, true})) << "the same account";

    // Another account: neither reads nor writes the user data, nor the listings with their flags.
    other_.SetAccount("token-b");
    // Only the getTitles row stays shared; getTitleListing goes with the user data and its flags.
    EXPECT_EQ(Sees(other_), (V{false, false, false, true}));
    EXPECT_EQ(Writes(other_), (V{false, false, false, true}));
    // Until its purge of all user data hands the user data to it.
    ASSERT_TRUE(other_.PurgeUserData(""));
    EXPECT_EQ(Writes(other_), (V{true, true, true, true}));
    EXPECT_EQ(Sees(other_), (V{true, true, true, true}));
    EXPECT_EQ(Sees(cache_), (V{false, false, false, true}));
    EXPECT_EQ(Writes(cache_), (V{false, false, false, true}));
    EXPECT_EQ(Sees(other_), (V{true, true, true, true})) << "what the other account wrote stays";
    // A purge of a part of it hands nothing over.
    ASSERT_TRUE(cache_.PurgeUserData("getWishlistItems"));
    EXPECT_EQ(Writes(cache_), (V{false, false, false, true}));
    // Handing over replaces the one account row rather than adding a second.
    EXPECT_EQ(RawDB(db_).Number("SELECT COUNT(*) FROM UserdataAccount"), 1);
}

// A purge of all user data that finds the database held past the busy wait hands nothing over: the
// purging account still neither reads nor writes the owner's user data, and the holder's write stays.
TEST_F(TwoCachesTest, APurgeRefusedForABusyDatabaseHandsNothingOver)
{
    using V = std::vector<bool>;
    ASSERT_EQ(Writes(cache_), (V{true, true, true, true}));
    other_.SetAccount("token-b");
    // Each pass holds a write lock, IMMEDIATE then EXCLUSIVE, on a separate connection and writes
    // a row under it.
    for (const std::string lock : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        RawDB holder(db_);
        ASSERT_TRUE(holder.Exec(lock)) << lock;
        ASSERT_TRUE(holder.Exec("INSERT OR REPLACE INTO Service VALUES ('held', '', '" + lock + "', 1)")) << lock;
        {
            rktest::ShortBusyWait shortWait(50);
            EXPECT_FALSE(other_.PurgeUserData("")) << lock;
        }
        ASSERT_TRUE(holder.Exec("COMMIT")) << lock;
        EXPECT_EQ(Sees(other_), (V{false, false, false, true})) << lock;
        EXPECT_EQ(Writes(other_), (V{false, false, false, true})) << lock;
        EXPECT_EQ(Sees(cache_), (V{true, true, true, true})) << lock;
        // The holder's row survived the refused purge with the value of its own pass.
        EXPECT_EQ(lock, RawDB(db_).Text("SELECT Value FROM Service WHERE Name = 'held'"));
    }
}

TEST_F(TwoCachesTest, AFetchBegunBeforeAPurgeWritesNothingOfTheUserDataAfterIt)
{
    using V = std::vector<bool>;
    // Every kind of purge counts against an open fetch, not only the purge of all user data.
    const char* const purges[] = {"", "getWishlistItems", "WishlistFlag"};
    for (const char* purge : purges) {
        SCOPED_TRACE(purge);
        cache_.BeginFetch();
        cache_.BeginFetch();  // nested: the outer one counts
        // other_ has the same account, so this purge hands nothing over; only the open fetch is
        // affected.
        ASSERT_TRUE(other_.PurgeUserData(purge));
        cache_.EndFetch();
        // After the inner EndFetch the outer fetch is still open and still sees the purge.
        // User-data and listing writes are refused, and the catalogue write is taken.
        EXPECT_EQ(Writes(cache_), (V{false, false, false, true}));
        cache_.EndFetch();
        // A fetch begun after the purge writes.
        cache_.BeginFetch();
        EXPECT_EQ(Writes(cache_), (V{true, true, true, true}));
        cache_.EndFetch();
    }
    // The fetch's own purge counts as seen: the follow-up writes of a call that changed the wishlist.
    cache_.BeginFetch();
    ASSERT_TRUE(cache_.PurgeUserData("getWishlistItems"));
    EXPECT_TRUE(cache_.WriteWishlistFlag(7, false));
    cache_.EndFetch();
}

// A cache file from before the account table, with user data of unknown account: that goes, the
// catalogue stays, and the user data is the opening account's from then on.
TEST_F(CacheFileTest, UserDataOfNoAccountIsDroppedWhenTheFileIsOpened)
{
    {
        RawDB raw(db_);
        // Builds a file with only the two older tables and rows in both, and closes it before the
        // cache opens the file.
        ASSERT_TRUE(raw.Exec("CREATE TABLE Service (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, "
                             "Size INTEGER, PRIMARY KEY (Name, Key));"
                             "CREATE TABLE Userdata (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, "
                             "Size INTEGER, PRIMARY KEY (Name, Key));"
                             "INSERT INTO Service VALUES ('getTitles', '1', 'titles', 6);"
                             "INSERT INTO Service VALUES ('getTitleListing', '7', 'listing', 7);"
                             "INSERT INTO Userdata VALUES ('getMyVideos', '1', 'videos', 6);"));
    }
    cache_.SetAccount("token-a");
    OpenAll();
    RKString out;
    EXPECT_TRUE(cache_.ReadMetaData("getTitles", "1", out));
    // The listing goes with the user data, while getTitles stays.
    EXPECT_FALSE(cache_.ReadMetaData("getTitleListing", "7", out));
    EXPECT_FALSE(cache_.ReadUserData("getMyVideos", "1", out));
    EXPECT_EQ(0, Rows("Userdata"));
    // From here on the user data belongs to token-a, so its writes are taken.
    EXPECT_TRUE(cache_.WriteUserData("getMyVideos", "1", "mine"));
    EXPECT_TRUE(cache_.ReadUserData("getMyVideos", "1", out));
}

TEST_F(CacheFileTest, WishlistFlagsInOneGo)
{
    OpenAll();
    ASSERT_TRUE(cache_.WriteWishlistFlags({1, 2, 3}, {true, false, true}));
    bool flag = false;
    for (int id : {1, 3}) {
        ASSERT_TRUE(cache_.ReadWishlistFlag(id, flag));
        EXPECT_TRUE(flag) << id;
    }
    ASSERT_TRUE(cache_.ReadWishlistFlag(2, flag));
    EXPECT_FALSE(flag);
    // Each flag row counts a Size of 1, so three flags sum to 3.
    EXPECT_EQ(3, RawDB(db_).Number("SELECT SUM(Size) FROM Userdata WHERE Name = 'WishlistFlag'"));
}

TEST_F(CacheFileTest, GarbageFileIsNotOpened)
{
    // 4096 bytes that are not a SQLite header; Open returns SQLite's own SQLITE_NOTADB code.
    testkit::WriteFile(db_, std::string(4096, 'G'));
    EXPECT_EQ(SQLITE_NOTADB, cache_.Open(Param(7)));
    EXPECT_FALSE(cache_.Enabled());
    EXPECT_FALSE(cache_.WriteMetaData("n", "k", "v"));
}

TEST_F(CacheFileTest, DatabaseDeletedUnderALiveCacheComesBackWithItsTables)
{
    OpenAll();
    ASSERT_TRUE(cache_.WriteMetaData("n", "k", "v"));
    ASSERT_EQ(0, unlink(db_.c_str()));
    RKString out;
    // With the file removed under the open cache, the read misses, and the next write brings the
    // file back with its tables.
    EXPECT_FALSE(cache_.ReadMetaData("n", "k", out));
    ASSERT_TRUE(cache_.WriteMetaData("n", "k", "again"));
    ASSERT_TRUE(cache_.ReadMetaData("n", "k", out));
    EXPECT_EQ("again", Str(out));
    ASSERT_EQ(0, unlink(db_.c_str()));
    // Flag writes and load-time updates recreate the file too, again with owner-only permissions.
    EXPECT_TRUE(cache_.WriteWishlistFlags({1}, {true}));
    EXPECT_TRUE(cache_.UpdateLastCacheLoadTime("t"));
    struct stat st;
    ASSERT_EQ(0, stat(db_.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

// Set while a cache operation waits for a busy database.
std::atomic<bool> g_waitingForBusy{false};

// Until a cache operation is seen waiting for the busy database (at most 10 s).
bool WaitUntilWaitingForBusy()
{
    // Polls every millisecond, 10000 times at most, so about 10 s; the final load reports whether
    // the wait was seen at all.
    for (int i = 0; i < 10000 && !g_waitingForBusy.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return g_waitingForBusy.load();
}

// Installs a process-wide observer on CacheMgr that sets g_waitingForBusy, and removes it on
// destruction so later tests run without it. The flag is cleared first so an earlier test cannot
// leave it set.
class BusyObserved {
public:
    BusyObserved()
    {
        g_waitingForBusy = false;
        CacheMgr::SetBusyObserver([] { g_waitingForBusy = true; });
    }
    ~BusyObserved() { CacheMgr::SetBusyObserver(nullptr); }
};

TEST_F(CacheFileTest, AWriterWaitsForABusyDatabase)
{
    OpenAll();
    RawDB other(db_);
    // EXCLUSIVE on a separate connection with an uncommitted insert, so the cache's write finds
    // the file busy.
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(other.Exec("INSERT INTO Service VALUES ('held', '', 'x', 1)"));
    BusyObserved observed;
    std::atomic<bool> written{false};
    // The write runs on its own thread because it blocks until the commit; written is atomic
    // because the main thread reads it after join.
    std::thread writer([&] { written = cache_.WriteMetaData("n", "k", "v"); });
    EXPECT_TRUE(WaitUntilWaitingForBusy()) << "the writer waits for the lock";
    ASSERT_TRUE(other.Exec("COMMIT"));
    writer.join();
    EXPECT_TRUE(written);
    // The held row plus the cache's own row, so the write went in after the commit rather than
    // being dropped.
    EXPECT_EQ(2, Rows("Service"));
}

TEST_F(CacheFileTest, AReaderWaitsForABusyDatabase)
{
    OpenAll();
    ASSERT_TRUE(cache_.WriteMetaData("n", "k", "v"));
    RawDB other(db_);
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(other.Exec("UPDATE Service SET Value = 'w'"));
    BusyObserved observed;
    std::atomic<bool> found{false};
    RKString out;
    // Blocks behind the exclusive update; out is checked only after join.
    std::thread reader([&] { found = cache_.ReadMetaData("n", "k", out); });
    EXPECT_TRUE(WaitUntilWaitingForBusy()) << "the reader waits for the lock";
    ASSERT_TRUE(other.Exec("COMMIT"));
    reader.join();
    EXPECT_TRUE(found);
    // The reader gets the committed w, not the old v, so it waited instead of reading before the
    // commit.
    EXPECT_EQ("w", Str(out));
}

TEST(CacheMemory, KeepsItsDataUntilReopenedAndStoresImageBytes)
{
    CacheMgr cache;
    RK_WS_CacheParam2 p;
    p.CacheType = RK_WS_CACHE_MEMORY;
    p.CacheData = 7;
    ASSERT_EQ(0, cache.Open(p));
    const std::string jpeg("\xff\xd8\xff\0\x10JFIF", 9);
    ASSERT_TRUE(cache.WriteMetaData("n", "k", "v"));
    // A memory cache keeps the image bytes in the row itself, NULs and all.
    ASSERT_TRUE(cache.WriteBoxArt("P", 0, 9, "lm", 0, Bytes(jpeg)));
    RKString out, lm, data;
    unsigned size = 0, need = 0;
    ASSERT_TRUE(cache.ReadMetaData("n", "k", out));
    ASSERT_TRUE(cache.ReadBoxArt("P", 0, size, lm, need, data));
    EXPECT_EQ(jpeg, Str(data));
    // Opening again discards everything kept in memory.
    ASSERT_EQ(0, cache.Open(p));
    EXPECT_FALSE(cache.ReadMetaData("n", "k", out));
}

TEST(CacheMemory, TwoCachesInMemoryAreSeparate)
{
    CacheMgr a, b;
    RK_WS_CacheParam2 p;
    p.CacheType = RK_WS_CACHE_MEMORY;
    p.CacheData = 1;
    ASSERT_EQ(0, a.Open(p));
    ASSERT_EQ(0, b.Open(p));
    ASSERT_TRUE(a.WriteMetaData("n", "k", "v"));
    RKString out;
    // Two memory caches opened with the same parameters share nothing.
    EXPECT_FALSE(b.ReadMetaData("n", "k", out));
}

}  // namespace
