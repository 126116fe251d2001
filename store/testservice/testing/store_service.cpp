#include "StoreService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ScriptedPeer.h"
#include "StoreAnswers.h"

namespace storeservice {

namespace {

constexpr int kTitleCount = 10;
constexpr int kFirstTitle = 101;
constexpr int kHoldMs = 30000;  // the longest a held answer waits for its release

using rktest::E;

std::string Std(int code = 0)
{
    return rktest::Std(code, code == 0 ? "OK" : "failed");
}

// The text of the first element named name ("" when there is none).
std::string Field(const std::string& xml, const std::string& name)
{
    const std::string open = "<RK1:" + name + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos)
        return {};
    const size_t from = start + open.size();
    const size_t end = xml.find('<', from);
    return xml.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

int IntField(const std::string& xml, const std::string& name, int fallback)
{
    const std::string text = Field(xml, name);
    return text.empty() ? fallback : std::atoi(text.c_str());
}

// A title; a video of the user's carries the token of its account in its name.
std::string Title(int id, const std::string& token = std::string())
{
    const std::string n = std::to_string(id);
    return rktest::TitleXml(
        {id, "Title " + n + (token.empty() ? "" : " for " + token), "RK" + n, id - kFirstTitle + 1, 0, 0, false, "PG",
            {id * 10, "rent", "3.99", {"HIGH_DEFINITION"}, "2030-01-01T00:00:00Z", {}, 48}, "false", "", ""});
}

// The ids of the ten titles, in order.
std::vector<int> AllTitles()
{
    std::vector<int> ids;
    for (int i = 0; i < kTitleCount; ++i)
        ids.push_back(kFirstTitle + i);
    return ids;
}

// A page of the titles ids: its paging members, then its titles, each an element holding the title
// (named for token's account when given) and what more adds for the title's index.
std::string Page(int page, int perPage, const std::vector<int>& ids, const std::string& element,
    std::string (*more)(int index), const std::string& token = std::string())
{
    if (perPage <= 0)
        perPage = kTitleCount;
    const int count = static_cast<int>(ids.size());
    std::string titles;
    for (int i = (page - 1) * perPage; i >= 0 && i < page * perPage && i < count; ++i)
        titles += E(element, Title(ids[static_cast<size_t>(i)], token) + more(i));
    return rktest::PageXml(page, perPage, (count + perPage - 1) / perPage, count, titles);
}

std::string Nothing(int)
{
    return std::string();
}

// The SOAP action without its quotes: the schema namespace followed by the operation.
std::string Action(const rktest::Request& request)
{
    std::string action = request.Header("SOAPAction");
    if (action.size() >= 2 && action.front() == '"')
        action = action.substr(1, action.size() - 2);
    return action;
}

// The answer to the request's operation, in the namespace the request used.
rktest::Reply Answer(const rktest::Request& request, const std::string& content)
{
    const std::string action = Action(request);
    const size_t slash = action.rfind('/');
    const std::string ns = action.substr(0, slash + 1);
    return rktest::Answer(action.substr(slash + 1), content, ns);
}

rktest::Reply Plain(
    int status, const std::string& reason, const std::string& body, const std::string& type = "text/plain")
{
    rktest::Reply reply;
    reply.status = status;
    reply.reason = reason;
    reply.contentType = type;
    reply.body = body;
    return reply;
}

// The operation a SOAP request names in its action ("http://host/api/operation").
std::string Operation(const rktest::Request& request)
{
    const std::string action = Action(request);
    return action.substr(action.rfind('/') + 1);
}

// The request target of a plain request line ("GET /path HTTP/1.1").
std::string Target(const std::string& requestLine)
{
    const size_t start = requestLine.find(' ');
    const size_t end = requestLine.rfind(' ');
    return start == std::string::npos || end <= start ? std::string() : requestLine.substr(start + 1, end - start - 1);
}

}  // namespace

struct StoreService::Impl {
    std::string caFile = rktest::TrustTestCa();  // before the service that presents its certificate
    bool stop = false;                           // guarded by mutex
    std::atomic<int> delayMs{0};

    mutable std::mutex mutex;  // guards what follows
    mutable std::condition_variable changed;
    std::vector<std::string> served;
    std::set<int> wishlist;
    std::map<std::string, bool> holds;  // line -> a request is waiting
    // Last, so that it goes first: its connections' threads use everything above.
    rktest::ScriptedPeer soap;

    // Every connection on a thread of its own; TLS or plain HTTP on the one port.
    static rktest::Options ServiceOptions()
    {
        rktest::Options options;
        options.concurrent = true;
        options.transport = rktest::Transport::Either;
        return options;
    }

    Impl() : soap(ServiceOptions())
    {
        soap.SetResponder([this](const rktest::Request& request, rktest::Reply& reply) {
            // The answer is made as the request arrives; a held one goes out as it was made.
            std::string line;
            reply = Respond(request, line);
            Note(line);
            reply.delayMs = delayMs;
            return true;
        });
    }

    ~Impl()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();  // held answers go
    }

    // Records what arrived (line); a request that is to be held waits here for its release.
    void Note(const std::string& what)
    {
        std::unique_lock<std::mutex> lock(mutex);
        served.push_back(what);
        changed.notify_all();
        auto hold = holds.find(what);
        if (hold == holds.end() || hold->second)
            return;
        hold->second = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(kHoldMs), [&] { return stop || holds.count(what) == 0; });
        holds.erase(what);
    }

    // --- the SOAP services (and the environment query, which arrives over TLS) ---

    // The answer to a request, and the line it is recorded with.
    rktest::Reply Respond(const rktest::Request& request, std::string& line)
    {
        if (request.requestLine.compare(0, 4, "GET ") == 0) {
            line = "GET " + Target(request.requestLine);
            return Web(Target(request.requestLine));
        }
        const std::string operation = Operation(request);
        const std::string& body = request.body;
        const std::string token = Field(body, "AuthToken");
        const bool paged = operation == "getTitlesByNavigation" || operation == "getMyStreamingVideos" ||
            operation == "getWishlistItems";
        line = paged ? operation + " page=" + Field(body, "CurrentPageNumber") + " token=" + token : operation;
        if (operation == "getNavigation")
            return Answer(request, rktest::GenresXml({{1, "New releases", true, 0}, {2, "Drama", true, 0}}));
        const int page = IntField(body, "CurrentPageNumber", 1);
        const int perPage = IntField(body, "ItemsPerPage", kTitleCount);
        if (operation == "getTitlesByNavigation")
            return Answer(request,
                Std() + E("GenreID", std::to_string(IntField(body, "GenreID", 0))) +
                    Page(page, perPage, AllTitles(), "TitleListing", Nothing));
        if (operation == "getMyStreamingVideos")
            return Answer(request,
                Std() +
                    Page(
                        page, perPage, AllTitles(), "TitleListingPurchased",
                        [](int i) { return E("PassID", std::to_string(900 + i)); }, token));
        if (operation == "getWishlistItems") {
            std::vector<int> listed;
            {
                std::lock_guard<std::mutex> lock(mutex);
                listed.assign(wishlist.begin(), wishlist.end());
            }
            return Answer(request,
                Std() + Page(page, perPage, listed, "TitleListingPurchased", Nothing, token) +
                    E("SortOrder", std::to_string(IntField(body, "sortOrder", 0))));
        }
        if (operation == "getTitleListing") {
            const int id = IntField(body, "TitleID", kFirstTitle);
            bool listed;
            {
                std::lock_guard<std::mutex> lock(mutex);
                listed = wishlist.count(id) != 0;
            }
            return Answer(request,
                Title(id) + Std() + E("Synopsys", "A demo title.") + E("UserRating", "4") +
                    E("Directors", "A. Director") + E("IsAvailInUserWishList", listed ? "true" : "false"));
        }
        if (operation == "authorizeDevice") {
            const bool good = Field(body, "Pin").size() == 4;
            return Answer(request,
                Std(good ? 0 : 1) + E("AuthToken", good ? "demo-token" : "") + E("EmailAddress", "viewer@example.com") +
                    E("IsAdultVerificationEnabled", "false") + E("DeviceID", "0042") + E("DeviceName", "Living room"));
        }
        // frozen: "removeItemFromWishList" is the schema's spelling of the operation
        if (operation == "addItemToWishlist" || operation == "removeItemFromWishList") {
            std::lock_guard<std::mutex> lock(mutex);
            const int id = IntField(body, "TitleID", 0);
            if (operation[0] == 'a')
                wishlist.insert(id);
            else
                wishlist.erase(id);
            return Answer(request, Std());
        }
        if (operation == "deactivateDevice")
            return Answer(request, Std());
        if (operation == "checkAuthToken")
            return Answer(request, "true");
        // frozen: "doPurchaseSavedbilling" is the schema's spelling of the operation
        if (operation == "doPurchaseSavedbilling") {
            // The title of the SKU (a title's SKU is ten times its id) leaves the wishlist.
            std::lock_guard<std::mutex> lock(mutex);
            const int sku = IntField(body, "SkuID", 0);
            wishlist.erase(sku / 10);
            return Answer(request,
                Std() + E("PassID", std::to_string(900 + sku / 10 - kFirstTitle)) + E("TransactionId", "1") +
                    E("TransactionAuthNum", "A1"));
        }
        if (operation == "getLastCacheLoadTimeUTC")
            return Answer(request, "2011-01-01T00:00:00Z");
        return rktest::Reply::SoapFault("soap:Client", "unknown operation " + operation);
    }

    // --- the web host ---

    rktest::Reply Web(const std::string& target)
    {
        if (target.compare(0, 13, "/device/env/?") == 0)
            return Plain(200, "OK", "0");
        if (target == "/device/time/")
            return Plain(200, "OK", "3/5/2011 2:07:09 PM");
        if (target.compare(0, 15, "/images/boxart/") == 0 && target.size() > 4 &&
            target.compare(target.size() - 4, 4, ".jpg") == 0) {
            rktest::Reply image = Plain(200, "OK", "\xFF\xD8\xFF\xE0 box art of " + target + "\xFF\xD9", "image/jpeg");
            image.extraHeaders.push_back({"Last-Modified", "Sat, 01 Jan 2011 00:00:00 GMT"});
            return image;
        }
        return Plain(404, "Not Found", "");
    }
};

StoreService::StoreService() : m_impl(new Impl) {}

StoreService::~StoreService() = default;

std::vector<std::string> StoreService::Environment() const
{
    const std::string soap = m_impl->soap.HostPort();
    const std::string& web = soap;  // the web host answers on the same port
    const char* ca = std::getenv("RKWS_EXTRA_CA_FILE");
    return {"RKWS_EXTRA_CA_FILE=" + std::string(ca != nullptr ? ca : ""), "RKWS_HOST_STAGING_API=" + soap,
        "RKWS_HOST_STAGING=" + soap, "RKWS_HOST_PRODUCTION=" + web, "RKWS_HOST_ADULT_STAGING=" + soap,
        "RKWS_HOST_ADULT_PRODUCTION=" + soap};
}

void StoreService::PointClientAt() const
{
    for (const std::string& setting : Environment()) {
        const size_t eq = setting.find('=');
        setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
}

std::vector<std::string> StoreService::Served() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->served;
}

void StoreService::SetWishlist(const std::vector<int>& titleIDs)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->wishlist = std::set<int>(titleIDs.begin(), titleIDs.end());
}

void StoreService::SetReplyDelay(int ms)
{
    m_impl->delayMs = ms;
}

namespace {

size_t CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& s : lines)
        count += s.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

}  // namespace

size_t StoreService::ServedCount(const std::string& prefix) const
{
    return CountPrefixed(Served(), prefix);
}

bool StoreService::WaitServed(const std::string& prefix, size_t count, int ms) const
{
    return WaitFor([&](const std::vector<std::string>& served) { return CountPrefixed(served, prefix) >= count; }, ms);
}

bool StoreService::WaitFor(const std::function<bool(const std::vector<std::string>& served)>& done, int ms) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(m_impl->served); });
}

void StoreService::Hold(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->holds[line] = false;
}

bool StoreService::Held(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto hold = m_impl->holds.find(line);
    return hold != m_impl->holds.end() && hold->second;
}

bool StoreService::WaitHeld(const std::string& line, int ms) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        auto hold = m_impl->holds.find(line);
        return hold != m_impl->holds.end() && hold->second;
    });
}

void StoreService::Release(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->holds.erase(line);
    }
    m_impl->changed.notify_all();
}

}  // namespace storeservice
