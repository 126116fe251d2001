// Stand-in of the video store's web service on loopback, for the demo and for tests of the store
// plug-in, on one port of the store's loopback peer (with its test CA made at run time): the
// store's SOAP services over HTTPS and the service's web host, which answers the environment query
// over TLS and the server time and box-art images over plain HTTP.
//
// Canned store: two genres; ten titles (ids 101 to 110, box-art prefixes "RK101" ...) in pages of
// the size asked for; the user's videos are the same ten titles, and each account has its own: a
// video's name tells the token it was asked with ("Title 105 for demo-token"; "Title 105" without a
// token); a listing for any title; device authorisation with any PIN of four digits (token
// "demo-token"); a wishlist that remembers what was added and removed, in pages of its titles by
// id; every token valid; a purchase of any SKU, whose title (a tenth of the SKU's id) leaves the
// wishlist; the catalogue's load time; the environment query answers "0" (the staging API
// environment, served here).
//
// PointClientAt() names the service hosts for the service client of this process (the variables
// RKWS_HOST_*; RKWS_EXTRA_CA_FILE is set by the test CA); Environment() gives the same settings as
// "NAME=value" lines for another process.
//
// The service serves every connection on a thread of its own, so that a test can hold the answer
// to one request (Hold) while others are answered, and so force an interleaving.
#ifndef STORE_SERVICE_H
#define STORE_SERVICE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace storeservice {

class StoreService {
public:
    StoreService();
    ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    // "NAME=value" for every setting the client needs to reach this service.
    std::vector<std::string> Environment() const;
    void PointClientAt() const;

    // What was served, one line per request in the order of arrival: the SOAP operation, or
    // "GET <path>" for the web host. "getTitlesByNavigation", "getMyStreamingVideos" and
    // "getWishlistItems" are followed by the page asked for and the token the request carried
    // ("getMyStreamingVideos page=3 token=demo-token").
    std::vector<std::string> Served() const;
    size_t ServedCount(const std::string& prefix) const;
    // Waits until count requests whose lines start with prefix have arrived, or until done holds
    // for the lines served so far; false after ms.
    bool WaitServed(const std::string& prefix, size_t count, int ms = 10000) const;
    bool WaitFor(const std::function<bool(const std::vector<std::string>& served)>& done, int ms = 10000) const;

    // The titles on the wishlist from now on (empty at start).
    void SetWishlist(const std::vector<int>& titleIDs);

    // Every SOAP answer waits that long (0 at start).
    void SetReplyDelay(int ms);

    // The next request whose served line is line gets no answer until Release(line) (or the
    // service ends; at most 30 s); the answer it then gets was made when it arrived. Held(line)
    // tells whether such a request is waiting now.
    void Hold(const std::string& line);
    bool Held(const std::string& line) const;
    bool WaitHeld(const std::string& line, int ms = 10000) const;
    void Release(const std::string& line);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace storeservice

#endif  // STORE_SERVICE_H
