// Stand-in of the video store's web service on loopback, for the demo and for tests of the store
// plug-in: the store's SOAP services over HTTPS (built on the service client's loopback HTTPS test
// service, with its test CA made at run time) and the service's web host, which answers the
// environment query over TLS and the server time and box-art images over plain HTTP on one port.
//
// Canned store: two genres; ten titles (ids 101 to 110, box-art prefixes "RK101" ...) in pages of
// the size asked for, the same ten as the user's videos; a listing for any title; device
// authorisation with any PIN of four digits (token "demo-token"); a wishlist that remembers what
// was added and removed; the catalogue's load time; the environment query answers "0" (the staging
// API environment, served here).
//
// PointClientAt() names the service hosts for the service client of this process (the variables
// RKWS_HOST_*; RKWS_EXTRA_CA_FILE is set by the test CA); Environment() gives the same settings as
// "NAME=value" lines for another process.
#ifndef STORE_SERVICE_H
#define STORE_SERVICE_H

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
    // "GET <path>" for the web host.
    // "getMyStreamingVideos" is followed by the token the request carried ("token=...").
    std::vector<std::string> Served() const;
    size_t ServedCount(const std::string& prefix) const;

    // Every SOAP answer waits that long (0 at start).
    void SetReplyDelay(int ms);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace storeservice

#endif  // STORE_SERVICE_H
