// The scripted loopback peer of the store's tests, benchmarks and service stand-in: HTTPS (or plain
// HTTP, or either, told apart by a connection's first byte) on 127.0.0.1.
//
// Trust: TrustTestCa() makes a test CA (once per process, at test time, in a temporary folder)
// and names its certificate in RKWS_EXTRA_CA_FILE, the client's extra trust anchor setting. A
// ScriptedPeer presents a certificate for "localhost" and 127.0.0.1 signed by that CA, or on request
// one for another host name, or one signed by a CA the client does not know.
//
// Behaviour: the service accepts one connection at a time (or, with Options::concurrent, serves
// every connection on a thread of its own), reads one HTTP request per connection, records it
// (request line, headers in order, body) and answers with the next scripted Reply (the default
// reply when none is queued), then closes the connection. A reply can be a canned envelope, a SOAP
// fault, any HTTP status, a gzip or chunked body, a slow answer, no answer at all, or raw bytes
// written in pieces with a pause or a hook between them. Options make the service stall the TLS
// handshake (it accepts TCP and never speaks TLS) or act as an HTTP proxy that accepts one CONNECT
// before the TLS connection.
//
// Every wait is bounded; the destructor stops the service and unblocks a connection in progress.
// The service sets the process to ignore SIGPIPE, as servers do, so that a client that goes away
// cannot end the test process through the service's writes.
//
//   rktest::TrustTestCa();
//   rktest::ScriptedPeer service;
//   service.Enqueue(rktest::Reply::Envelope(rktest::Soap11("<x:Response .../>")));
//   ... point the client at service.Url("/api/StreamAPI.asmx") ...
//   ASSERT_TRUE(service.WaitForRequests(1));
//   service.Requests()[0].Header("SOAPAction");
#ifndef RK_SCRIPTED_PEER_H
#define RK_SCRIPTED_PEER_H

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rktest {

// Makes the test CA (once per process) and sets RKWS_EXTRA_CA_FILE to its certificate file.
// Returns the file's path.
std::string TrustTestCa();

// SOAP 1.1 and SOAP 1.2 envelopes around body content (and optional header content).
std::string Soap11(const std::string& body, const std::string& header = "");
std::string Soap12(const std::string& body, const std::string& header = "");

// Gzip form of a text.
std::string Gzip(const std::string& text);
// Deflate form of a text (a zlib stream, as HTTP's deflate coding has it).
std::string Deflate(const std::string& text);

// A loopback port that refuses every connection: bound for the whole process, never listening.
int RefusingPort();

struct Reply {
    int status = 200;
    std::string reason = "OK";
    std::string contentType = "text/xml; charset=utf-8";
    std::string body;
    bool gzip = false;     // send the body gzip-compressed (Content-Encoding: gzip)
    bool chunked = false;  // send the body in chunks (Transfer-Encoding: chunked)
    int delayMs = 0;       // wait this long before answering
    bool silent = false;   // never answer; hold the connection until the client goes
    bool hangUp = false;   // close the connection as soon as the request head has arrived
    std::vector<std::pair<std::string, std::string>> extraHeaders;
    // Instead of a rendered answer: the bytes stream(0), stream(1), ... written one after the other
    // until a piece is empty, the client goes or streamForMs have passed. Before each piece after
    // the first the service waits intervalMs, then runs beforePiece (with the piece's index), e.g.
    // to wait until the client reads again.
    std::function<std::string(size_t index)> stream;
    int intervalMs = 0;
    int streamForMs = 5000;
    std::function<void(size_t index)> beforePiece;

    static Reply Envelope(const std::string& envelope);                        // 200 with the envelope
    static Reply SoapFault(const std::string& code, const std::string& text);  // 500 with a SOAP 1.1 fault
    static Reply HttpError(int status, const std::string& reason);             // status with an HTML page
    // The pieces as they stand (the whole answer, head included); none: the connection is closed.
    static Reply Raw(std::vector<std::string> pieces, int intervalMs = 0);
    // The connection is closed once the request head has arrived.
    static Reply Closed();
};

struct Request {
    std::string head;                                          // as received, up to the blank line
    std::string requestLine;                                   // "POST /api/X.asmx HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;
    std::string Header(const std::string& name) const;  // "" when absent (name ignores case)
    bool HasHeader(const std::string& name) const;
    std::vector<std::string> HeaderNames() const;
};

enum class Certificate { Good, WrongHost, UnknownRoot };

enum class Transport {
    Tls,
    Plain,  // plain HTTP; the default reply closes the connection
    Either  // TLS when the connection opens with a handshake record, plain HTTP otherwise
};

struct Options {
    Certificate certificate = Certificate::Good;
    bool stallHandshake = false;  // accept TCP, never answer the TLS handshake
    bool proxy = false;           // expect "CONNECT host:port" first and grant it
    // Serve each connection on a thread of its own, so that an answer held back does not hold up
    // the others (the responder may then run on several threads at once).
    bool concurrent = false;
    Transport transport = Transport::Tls;
};

// A TCP listener on 127.0.0.1 and the thread that accepts on it. Each connection is handed to
// serve, on the accepting thread (one at a time) or, when concurrent, on a thread of its own;
// accepted runs on the accepting thread before, closed after the listener has closed the socket.
// serve sees the stop flag; the destructor sets it, unblocks the connections in progress and joins
// every thread.
class LoopbackListener {
public:
    using Serve = std::function<void(int fd, const std::atomic<bool>& stop)>;
    explicit LoopbackListener(Serve serve, bool concurrent = false, std::function<void()> accepted = nullptr,
        std::function<void()> closed = nullptr);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class ScriptedPeer {
public:
    explicit ScriptedPeer(Options options = Options());
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const;
    // "https://localhost:PORT" + path ("http://127.0.0.1:PORT" for plain HTTP)
    std::string Url(const std::string& path) const;
    // "localhost:PORT" ("127.0.0.1:PORT" for plain HTTP)
    std::string HostPort() const;

    void Enqueue(Reply reply);
    void SetDefaultReply(Reply reply);

    std::vector<Request> Requests() const;
    // The heads of the requests so far, once at least that many have come (or after 30 s).
    std::vector<std::string> Heads(size_t atLeast = 0) const;
    // The raw head of each CONNECT request (proxy mode).
    std::vector<std::string> ConnectRequests() const;
    // Connections accepted so far.
    int Connections() const;
    // Connections the service has finished with (answered, refused or given up).
    int Served() const;
    // Wait until that many requests have arrived (connections have been served); false after the
    // time-out. A request is recorded once its head and body have arrived (its head, for hangUp).
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    bool WaitForServed(int count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // ---- Answers chosen by the request ----
    // For a service that several clients use at once in no fixed order: when no reply is queued,
    // the responder is asked first; it answers true when it filled the reply, false to leave the
    // request to the default reply. It runs on the service's thread, one request at a time (with
    // Options::concurrent, on the connection's thread and without the service's lock).
    using Responder = std::function<bool(const Request& request, Reply& reply)>;
    void SetResponder(Responder responder);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace rktest

#endif  // RK_SCRIPTED_PEER_H
