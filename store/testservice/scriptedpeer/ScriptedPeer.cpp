#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "TempFiles.h"

namespace rktest {

namespace {

// How long the service waits for a client that has gone quiet before it gives the connection up.
const int kIdleMs = 20000;
// Granularity of the waits that watch the stop flag.
const int kTickMs = 50;

// ---- Test PKI -----------------------------------------------------------------------------------

struct KeyAndCert {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
};

// Builds the extension from an OpenSSL config string. The context carries both issuer and subject,
// which is what lets "hash" compute the subject key identifier. X509_add_ext stores its own copy,
// so the local extension is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("test PKI: bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `cn`, signed by `issuer` (self-signed when issuer.cert is null).
KeyAndCert MakeCert(const std::string& cn, const KeyAndCert* issuer, const std::string& altNames)
{
    // One counter for the whole process, so every certificate gets a distinct serial. The Pki
    // makes five, numbered 1 to 5 in construction order.
    static std::atomic<long> serial{1};
    KeyAndCert out;
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert)
        throw std::runtime_error("test PKI: out of memory");
    // The version field is zero-based, so 2 means X.509 v3. Only v3 certificates may carry the
    // extensions added below.
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial++);
    // Valid from one hour ago to one week ahead, so small clock differences between the client and
    // this process do not reject the certificate.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 7L * 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("RKWS tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // With no issuer the certificate names itself as issuer and is signed with its own key, which
    // makes it a root.
    X509* signer = issuer ? issuer->cert : out.cert;
    X509_set_issuer_name(out.cert, X509_get_subject_name(signer));
    if (issuer) {
        AddExtension(out.cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(out.cert, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(out.cert, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(out.cert, signer, NID_subject_alt_name, altNames.c_str());
    } else {
        AddExtension(out.cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(out.cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    AddExtension(out.cert, signer, NID_subject_key_identifier, "hash");
    if (!X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256()))
        throw std::runtime_error("test PKI: sign");
    return out;
}

// The CAs and server certificates of the process, made on first use.
struct Pki {
    // Members initialise in declaration order, so folder exists before dir reads its path.
    testkit::TempFolder folder{"rkws-test-pki"};
    std::filesystem::path dir = folder.Path();
    std::string caFile;
    KeyAndCert ca, otherCa, good, wrongHost, unknownRoot;

    Pki()
    {
        // The CAs must be made before the leaves, because each leaf needs its issuer's certificate
        // and key to be signed.
        ca = MakeCert("RKWS Test CA", nullptr, "");
        otherCa = MakeCert("RKWS Unknown CA", nullptr, "");
        good = MakeCert("localhost", &ca, "DNS:localhost,IP:127.0.0.1");
        wrongHost = MakeCert("wrong.example", &ca, "DNS:wrong.example");
        // Carries the same names as good, but chains to otherCa. otherCa is never written to the
        // CA file, so a client trusting only that file cannot verify it.
        unknownRoot = MakeCert("localhost", &otherCa, "DNS:localhost,IP:127.0.0.1");
        caFile = (dir / "ca.pem").string();
        FILE* f = std::fopen(caFile.c_str(), "w");
        if (!f || !PEM_write_X509(f, ca.cert))
            throw std::runtime_error("test PKI: cannot write the CA file");
        std::fclose(f);
    }
    // Good, and any value outside the three named cases, fall through to the good certificate.
    const KeyAndCert& For(Certificate which) const
    {
        switch (which) {
        case Certificate::WrongHost:
            return wrongHost;
        case Certificate::UnknownRoot:
            return unknownRoot;
        case Certificate::Good:
            break;
        }
        return good;
    }
};

// A function-local static, so the PKI is built on the first call from TrustTestCa or a TLS
// ScriptedPeer. C++11 makes that first initialisation thread-safe.
Pki& ThePki()
{
    static Pki pki;
    return pki;
}

// ---- Plain socket helpers -----------------------------------------------------------------------

// Waits for `events` on fd in ticks, giving up when `stop` is set or after timeoutMs.
bool WaitFor(int fd, short events, const std::atomic<bool>& stop, int timeoutMs)
{
    // Polls in 50 ms ticks so that a raised stop flag is noticed within one tick. With kIdleMs
    // that is up to 400 polls. An EINTR still uses up its tick. Any returned event, including a
    // hang-up or an error, counts as ready, and the caller's read or write then reports it.
    for (int waited = 0; waited < timeoutMs && !stop.load(); waited += kTickMs) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, kTickMs);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Non-blocking mode makes recv return EAGAIN and SSL calls return WANT_READ or WANT_WRITE instead
// of blocking, so every wait goes through WaitFor and its stop checks.
void SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A TCP socket bound to a free port of 127.0.0.1 (-1 when there is none).
int BoundLoopbackSocket(int& port)
{
    // The zeroed port asks the kernel for a free one, and getsockname reads back which port it
    // chose. On failure, port keeps whatever value the caller passed in.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One connection's byte stream, over TLS when ssl is set.
struct Connection {
    // The fd and ssl are borrowed. Serve and ServeAndClose free and close them after the
    // Connection is done.
    int fd;
    SSL* ssl;
    const std::atomic<bool>& stop;

    // Appends at most one 4096-byte read per successful call. Returns false on end of stream, on
    // an error, after kIdleMs with nothing to read, or once stop is set.
    bool ReadSome(std::string& into)
    {
        char buf[4096];
        for (;;) {
            if (!ssl) {
                if (!WaitFor(fd, POLLIN, stop, kIdleMs))
                    return false;
                const ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (n <= 0)
                    return false;
                into.append(buf, static_cast<size_t>(n));
                return true;
            }
            // SSL_read is tried before any poll, because bytes already decrypted inside OpenSSL
            // would not make the socket readable. A WANT_WRITE result waits for POLLOUT instead.
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n > 0) {
                into.append(buf, n);
                return true;
            }
            int err = SSL_get_error(ssl, n);
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return false;
            if (!WaitFor(fd, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, stop, kIdleMs))
                return false;
        }
    }

    bool WriteAll(const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            if (!ssl) {
                // MSG_NOSIGNAL stops a vanished client from raising SIGPIPE here. A zero-byte
                // send, or an error other than EAGAIN or EINTR, ends the write with false.
                const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (n > 0) {
                    done += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR) && WaitFor(fd, POLLOUT, stop, kIdleMs))
                    continue;
                return false;
            }
            int n = SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done));
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            int err = SSL_get_error(ssl, n);
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return false;
            if (!WaitFor(fd, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, stop, kIdleMs))
                return false;
        }
        return true;
    }

    // The end of the answer: TLS says so; plain HTTP half-closes and waits (bounded) for the
    // client to close, so that the answer is never cut by a reset.
    void Finish()
    {
        if (ssl) {
            SSL_shutdown(ssl);
            return;
        }
        shutdown(fd, SHUT_WR);
        std::string ignored;
        // Drains until the client closes, at most 100 reads of kIdleMs each. The buffer is cleared
        // each round so it does not grow.
        for (int i = 0; i < 100 && ReadSome(ignored); ++i)
            ignored.clear();
    }
};

// head runs up to and including the CRLF of the last header line. For "POST /x HTTP/1.1\r\nHost:
// a\r\n", requestLine is "POST /x HTTP/1.1" and the one header is ("Host", "a"). The loop then
// stops because pos + 2 reaches the size. A header line without a colon rejects the whole request.
bool ParseRequest(const std::string& head, Request& request, size_t& contentLength, bool& chunked)
{
    size_t pos = head.find("\r\n");
    // Restores the blank line the caller cut off, so head ends with CRLF CRLF as it did on the
    // wire.
    request.head = head + "\r\n";
    request.requestLine = head.substr(0, pos);
    contentLength = 0;
    chunked = false;
    while (pos != std::string::npos && pos + 2 < head.size()) {
        size_t start = pos + 2;
        pos = head.find("\r\n", start);
        std::string line = head.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (line.empty())
            break;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        std::string value = line.substr(colon + 1);
        // Only leading spaces are trimmed. Trailing spaces and tabs stay in the value.
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    // Header returns the first match, so with duplicate Content-Length headers the first one
    // counts. strtoul turns a non-numeric value into 0, which means no body is read.
    std::string length = request.Header("Content-Length");
    if (!length.empty())
        contentLength = std::strtoul(length.c_str(), nullptr, 10);
    // A case-insensitive substring test, so "gzip, chunked" also counts as chunked.
    chunked = strcasestr(request.Header("Transfer-Encoding").c_str(), "chunked") != nullptr;
    return true;
}

// ns selects the SOAP version. The soap:Header element is written only when header is non-empty.
std::string Envelope(const char* ns, const std::string& body, const std::string& header)
{
    std::string out = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + ns +
        "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
    if (!header.empty())
        out += "<soap:Header>" + header + "</soap:Header>";
    return out + "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

}  // namespace

// ---- Free helpers -------------------------------------------------------------------------------

std::string TrustTestCa()
{
    // The first call builds the PKI. setenv overwrites any value already present, and children
    // started after this call inherit it.
    const std::string& file = ThePki().caFile;
    setenv("RKWS_EXTRA_CA_FILE", file.c_str(), 1);
    return file;
}

std::string Soap11(const std::string& body, const std::string& header)
{
    return Envelope("http://schemas.xmlsoap.org/soap/envelope/", body, header);
}

std::string Soap12(const std::string& body, const std::string& header)
{
    return Envelope("http://www.w3.org/2003/05/soap-envelope", body, header);
}

namespace {

// deflateBound gives an output size big enough that one Z_FINISH call completes the stream. The
// string is then cut to total_out. If initialisation fails, the result is an empty string.
std::string Compressed(const std::string& text, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string Gzip(const std::string& text)
{
    // In zlib, adding 16 to the window bits selects a gzip header and trailer. Plain 15, as
    // Deflate uses, selects the zlib wrapper.
    return Compressed(text, 15 + 16);
}

std::string Deflate(const std::string& text)
{
    return Compressed(text, 15);
}

int RefusingPort()
{
    // The socket is bound but never listens, so the kernel refuses connections to its port. The
    // static keeps the socket open, and the port taken, for the whole process.
    static const int port = [] {
        int bound = 1;  // port 1 on loopback refuses as well
        BoundLoopbackSocket(bound);
        return bound;
    }();
    return port;
}

Reply Reply::Envelope(const std::string& envelope)
{
    Reply r;
    r.body = envelope;
    return r;
}

Reply Reply::SoapFault(const std::string& code, const std::string& text)
{
    Reply r;
    r.status = 500;
    r.reason = "Internal Server Error";
    r.body =
        Soap11("<soap:Fault><faultcode>" + code + "</faultcode><faultstring>" + text + "</faultstring></soap:Fault>");
    return r;
}

Reply Reply::HttpError(int status, const std::string& reason)
{
    Reply r;
    r.status = status;
    r.reason = reason;
    r.contentType = "text/html";
    r.body = "<html><body>" + reason + "</body></html>";
    return r;
}

Reply Reply::Raw(std::vector<std::string> pieces, int intervalMs)
{
    Reply r;
    // The pieces are held once, behind a shared const pointer. Copies of the Reply, as made when
    // it is taken from the queue, share them. An index past the end yields "", which ends Stream.
    // With no pieces at all, nothing is written.
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(pieces));
    r.stream = [shared](size_t index) { return index < shared->size() ? (*shared)[index] : std::string(); };
    r.intervalMs = intervalMs;
    return r;
}

Reply Reply::Closed()
{
    Reply r;
    r.hangUp = true;
    return r;
}

// A linear, case-insensitive scan where the first match wins. A header that is present but empty
// also returns "", so only HasHeader tells it apart from a missing one.
std::string Request::Header(const std::string& name) const
{
    for (const auto& h : headers) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return h.second;
    }
    return {};
}

bool Request::HasHeader(const std::string& name) const
{
    for (const auto& h : headers) {
        if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> Request::HeaderNames() const
{
    std::vector<std::string> names;
    for (const auto& h : headers)
        names.push_back(h.first);
    return names;
}

// ---- The listener -------------------------------------------------------------------------------

struct LoopbackListener::Impl {
    Serve serve;
    bool concurrent = false;
    std::function<void()> accepted;
    std::function<void()> closed;
    int listenFd = -1;
    int port = 0;
    // Set only by the destructor. Run, WaitFor and every serve call poll it.
    std::atomic<bool> stop{false};
    std::thread thread;
    // The connections' threads (concurrent; Run's thread only).
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers;
    std::mutex mutex;
    // Lets the destructor shut down sockets still being served, which wakes their polls.
    std::set<int> openFds;  // guarded by mutex

    void Run()
    {
        // Each pass first reaps finished workers, then waits one tick for a connection, so stop is
        // checked about every 50 ms. A failed accept is simply retried.
        while (!stop.load()) {
            JoinFinishedWorkers();
            if (!WaitFor(listenFd, POLLIN, stop, kTickMs))
                continue;
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Turns off Nagle's algorithm so that small Stream pieces go out at once and the
            // intervals between them stay visible to the client.
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            {
                // Registered before serving starts, so a destructor running at any later point can
                // shut this socket down.
                std::lock_guard<std::mutex> lock(mutex);
                openFds.insert(fd);
            }
            if (accepted)
                accepted();
            // In serial mode the next accept waits until this connection is closed. Meanwhile, new
            // clients queue in the listen backlog of 16.
            if (!concurrent) {
                ServeAndClose(fd);
                continue;
            }
            auto done = std::make_shared<std::atomic<bool>>(false);
            workers.push_back({std::thread([this, fd, done] {
                                   ServeAndClose(fd);
                                   done->store(true);
                               }),
                done});
        }
        // After stop, the shut-down sockets make every worker return, so these joins finish.
        for (Worker& w : workers)
            w.thread.join();
        workers.clear();
    }

    // An erased slot is not stepped over: i stays put, because the next worker has moved into it.
    void JoinFinishedWorkers()
    {
        for (size_t i = 0; i < workers.size();) {
            if (!workers[i].done->load()) {
                ++i;
                continue;
            }
            workers[i].thread.join();
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    void ServeAndClose(int fd)
    {
        serve(fd, stop);
        {
            // The fd leaves openFds before close, so the destructor never shuts down a descriptor
            // number the kernel has already given to another socket.
            std::lock_guard<std::mutex> lock(mutex);
            openFds.erase(fd);
        }
        close(fd);
        if (closed)
            closed();
    }
};

LoopbackListener::LoopbackListener(
    Serve serve, bool concurrent, std::function<void()> accepted, std::function<void()> closed)
    : m_impl(new Impl)
{
    // Affects the whole process, not just this listener, and is set again by each new listener.
    signal(SIGPIPE, SIG_IGN);
    m_impl->serve = std::move(serve);
    m_impl->concurrent = concurrent;
    m_impl->accepted = std::move(accepted);
    m_impl->closed = std::move(closed);
    m_impl->listenFd = BoundLoopbackSocket(m_impl->port);
    if (m_impl->listenFd < 0 || listen(m_impl->listenFd, 16) != 0)
        throw std::runtime_error("loopback peer: cannot listen on 127.0.0.1");
    // The thread starts last, after every field it reads has been set.
    m_impl->thread = std::thread([this] { m_impl->Run(); });
}

// Order matters. Set stop, shut down open connections to wake their polls, join the accept thread
// (which joins the workers), and only then close the listening socket.
LoopbackListener::~LoopbackListener()
{
    m_impl->stop.store(true);
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        for (int open : m_impl->openFds)
            shutdown(open, SHUT_RDWR);
    }
    m_impl->thread.join();
    close(m_impl->listenFd);
}

int LoopbackListener::Port() const
{
    return m_impl->port;
}

// ---- The service --------------------------------------------------------------------------------

struct ScriptedPeer::Impl {
    Options options;
    SSL_CTX* ctx = nullptr;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<Reply> queue;
    // A 200 answer carrying an empty SOAP 1.1 body. The constructor replaces it with a hang-up for
    // Plain transport.
    Reply defaultReply = Reply::Envelope(Soap11(""));
    ScriptedPeer::Responder responder;
    std::vector<Request> requests;
    std::vector<std::string> connects;
    // connections counts when a socket is accepted, served counts after it is closed, so served
    // never exceeds connections.
    int connections = 0;
    int served = 0;
    // Last, so that it goes first: its threads use everything above.
    std::unique_ptr<LoopbackListener> listener;

    // Notifies after the lock is released, so woken waiters can take the mutex at once.
    void Count(int& counter)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++counter;
        }
        changed.notify_all();
    }

    // Holds a connection without answering until the client closes it or the service stops.
    static void Hold(int fd, const std::atomic<bool>& stop)
    {
        char c;
        // Peeking first makes a client close (recv returns 0) end the loop before anything is
        // consumed. Each pass then discards one byte.
        while (WaitFor(fd, POLLIN, stop, kIdleMs) && recv(fd, &c, 1, MSG_PEEK) > 0 && !stop.load()) {
            if (recv(fd, &c, 1, 0) <= 0)
                break;
        }
    }

    bool GrantTunnel(int fd, const std::atomic<bool>& stop)
    {
        std::string head;
        char c;
        // Reads one byte at a time, so nothing after the blank line is consumed. The TLS handshake
        // that follows stays in the socket for SpeaksTls and SSL_accept.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
            if (!WaitFor(fd, POLLIN, stop, kIdleMs) || recv(fd, &c, 1, 0) != 1)
                return false;
            head += c;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            connects.push_back(head);
        }
        changed.notify_all();
        // Subtracting 1 from sizeof leaves out the array's terminating NUL.
        const char granted[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        return send(fd, granted, sizeof granted - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof granted - 1);
    }

    // Whether the connection speaks TLS: by the options, or by its first byte (a handshake record).
    bool SpeaksTls(int fd, const std::atomic<bool>& stop) const
    {
        // Tls and Plain decide without touching the socket. Either peeks, so the byte stays in
        // place for SSL_accept or the HTTP parser.
        if (options.transport != Transport::Either)
            return options.transport == Transport::Tls;
        unsigned char first = 0;
        return WaitFor(fd, POLLIN, stop, kIdleMs) && recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16;
    }

    // The CONNECT is granted before the stall, so a proxied stalled handshake still sees its
    // tunnel opened. GrantTunnel and Hold run while the socket is still blocking, guarded by
    // WaitFor.
    void Serve(int fd, const std::atomic<bool>& stop)
    {
        if (options.proxy && !GrantTunnel(fd, stop))
            return;
        if (options.stallHandshake)
            return Hold(fd, stop);
        SetNonBlocking(fd);
        if (!SpeaksTls(fd, stop)) {
            Connection plain{fd, nullptr, stop};
            return Exchange(plain);
        }
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        Connection tls{fd, ssl, stop};
        if (Handshake(ssl, fd, stop))
            Exchange(tls);
        SSL_free(ssl);
        // Clears this thread's OpenSSL error queue, so one connection's failure does not show up
        // on the next connection served by the same thread.
        ERR_clear_error();
    }

    // Repeats SSL_accept on the non-blocking socket, waiting for whichever direction OpenSSL asks
    // for, until it finishes, fails, idles out or is stopped.
    static bool Handshake(SSL* ssl, int fd, const std::atomic<bool>& stop)
    {
        for (;;) {
            int r = SSL_accept(ssl);
            if (r == 1)
                return true;
            int err = SSL_get_error(ssl, r);
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return false;
            if (!WaitFor(fd, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, stop, kIdleMs))
                return false;
        }
    }

    void Exchange(Connection& connection)
    {
        std::string data;
        size_t headEnd;
        // Reads until a blank line arrives. If more than 64 KiB pile up without one, the
        // connection is dropped unanswered.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (data.size() > 65536 || !connection.ReadSome(data))
                return;
        }
        Request request;
        size_t length = 0;
        bool chunked = false;
        // headEnd + 2 keeps the CRLF of the last header line, which is the form ParseRequest
        // expects.
        if (!ParseRequest(data.substr(0, headEnd + 2), request, length, chunked))
            return;
        std::string body = data.substr(headEnd + 4);
        // When the next reply is a hang-up, the body is not waited for. The request is then
        // recorded with whatever part of the body came with the head.
        while (body.size() < length && !NextReplyHangsUp()) {
            if (!connection.ReadSome(body))
                return;
        }
        // Bytes beyond Content-Length are dropped from the recorded body.
        request.body = body.substr(0, length);
        Reply reply;
        Responder respond;  // Options::concurrent: asked below, without the lock
        {
            // The request is recorded before the reply is chosen, so WaitForRequests wakes even
            // when the reply is delayed or silent.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(request);
            if (!queue.empty()) {
                reply = queue.front();
                queue.pop_front();
            } else if (options.concurrent) {
                respond = responder;
                reply = defaultReply;
            } else if (!responder || !responder(request, reply)) {
                reply = defaultReply;
            }
        }
        changed.notify_all();
        // A responder of a concurrent service may take its time (or hold the answer back) while
        // the other connections are served.
        if (respond) {
            Reply answer;
            if (respond(request, answer))
                reply = std::move(answer);
        }
        // Returns without writing anything; ServeAndClose then closes the socket.
        if (reply.hangUp)
            return;
        // Discards whatever the client sends until it closes, the service stops, or it stays quiet
        // for kIdleMs.
        if (reply.silent) {
            std::string ignored;
            while (!connection.stop.load() && connection.ReadSome(ignored))
                ignored.clear();
            return;
        }
        if (!reply.stream) {
            Answer(connection, reply);
            connection.Finish();
            return;
        }
        // Raw bytes end as they stand: over TLS without a closing alert, as a cut link does.
        Stream(connection, reply);
        if (!connection.ssl)
            connection.Finish();
    }

    static void Answer(Connection& connection, const Reply& reply)
    {
        // The delay is slept in 50 ms steps so stop can cut it short. A delayMs of 120 sleeps
        // three steps, or 150 ms.
        for (int waited = 0; waited < reply.delayMs && !connection.stop.load(); waited += kTickMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        }
        connection.WriteAll(Render(reply));
    }

    // The time limit is checked only before each piece. For Raw({"a","b"}, 100): "a" is written,
    // then a 100 ms pause, then "b"; stream(2) returns "" and the loop ends.
    static void Stream(Connection& connection, const Reply& reply)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.streamForMs);
        for (size_t i = 0; !connection.stop.load() && std::chrono::steady_clock::now() < end; ++i) {
            const std::string piece = reply.stream(i);
            if (piece.empty())
                return;
            // The interval sleep comes before the hook, and neither runs before the first piece.
            if (i > 0 && reply.intervalMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.intervalMs));
            if (i > 0 && reply.beforePiece)
                reply.beforePiece(i);
            if (!connection.WriteAll(piece))
                return;
        }
    }

    // Looks at the reply that would be used without taking it out. The responder is not consulted.
    bool NextReplyHangsUp()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return queue.empty() ? defaultReply.hangUp : queue.front().hangUp;
    }

    // Content-Length counts the body as sent, so with gzip it is the compressed size. Every answer
    // says Connection: close, because each connection carries a single exchange.
    static std::string Render(const Reply& reply)
    {
        std::string body = reply.gzip ? Gzip(reply.body) : reply.body;
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        if (reply.gzip)
            out += "Content-Encoding: gzip\r\n";
        for (const auto& h : reply.extraHeaders)
            out += h.first + ": " + h.second + "\r\n";
        out += "Connection: close\r\n";
        // extraHeaders come after the standard headers and may repeat one of them.
        if (!reply.chunked)
            return out + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        out += "Transfer-Encoding: chunked\r\n\r\n";
        // A 16-byte body becomes chunks of 7, 7 and 2 bytes, with sizes in hex ("7\r\n", "2\r\n"),
        // ending with "0\r\n\r\n".
        const size_t chunk = 7;  // small chunks, so that elements are split between them
        for (size_t pos = 0; pos < body.size(); pos += chunk) {
            std::string piece = body.substr(pos, chunk);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            out += size + piece + "\r\n";
        }
        return out + "0\r\n\r\n";
    }
};

// Either transport also builds the TLS context, because it may need to accept a handshake.
ScriptedPeer::ScriptedPeer(Options options) : m_impl(new Impl)
{
    m_impl->options = options;
    if (options.transport == Transport::Plain)
        m_impl->defaultReply = Reply::Closed();
    if (options.transport != Transport::Plain) {
        const KeyAndCert& identity = ThePki().For(options.certificate);
        m_impl->ctx = SSL_CTX_new(TLS_server_method());
        if (!m_impl->ctx || SSL_CTX_use_certificate(m_impl->ctx, identity.cert) != 1 ||
            SSL_CTX_use_PrivateKey(m_impl->ctx, identity.key) != 1) {
            throw std::runtime_error("scripted peer: TLS context");
        }
    }
    // The callbacks hold a raw Impl pointer. The destructor resets the listener, joining all its
    // threads, before the context is freed and before Impl itself goes.
    Impl* impl = m_impl.get();
    m_impl->listener.reset(
        new LoopbackListener([impl](int fd, const std::atomic<bool>& stop) { impl->Serve(fd, stop); },
            options.concurrent, [impl] { impl->Count(impl->connections); }, [impl] { impl->Count(impl->served); }));
}

ScriptedPeer::~ScriptedPeer()
{
    // Joining the listener first means no connection thread can still be using the context when it
    // is freed.
    m_impl->listener.reset();
    SSL_CTX_free(m_impl->ctx);
}

int ScriptedPeer::Port() const
{
    return m_impl->listener->Port();
}

std::string ScriptedPeer::HostPort() const
{
    // TLS forms use localhost to match the certificate's DNS name. Plain HTTP uses the literal
    // address.
    const char* host = m_impl->options.transport == Transport::Plain ? "127.0.0.1:" : "localhost:";
    return host + std::to_string(Port());
}

std::string ScriptedPeer::Url(const std::string& path) const
{
    return (m_impl->options.transport == Transport::Plain ? "http://" : "https://") + HostPort() + path;
}

// There is no notification, because the queue is read only when a request arrives.
void ScriptedPeer::Enqueue(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->queue.push_back(std::move(reply));
}

void ScriptedPeer::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->responder = std::move(responder);
}

void ScriptedPeer::SetDefaultReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->defaultReply = std::move(reply);
}

std::vector<Request> ScriptedPeer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

std::vector<std::string> ScriptedPeer::Heads(size_t atLeast) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Returns whatever has arrived after 30 seconds, even if fewer than atLeast. With atLeast 0 it
    // returns at once.
    m_impl->changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_impl->requests.size() >= atLeast; });
    std::vector<std::string> heads;
    for (const Request& request : m_impl->requests)
        heads.push_back(request.head);
    return heads;
}

std::vector<std::string> ScriptedPeer::ConnectRequests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connects;
}

int ScriptedPeer::Connections() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->connections;
}

// The predicate form returns true at once if enough requests are already in, and it guards against
// spurious wake-ups.
bool ScriptedPeer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
}

int ScriptedPeer::Served() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->served;
}

bool ScriptedPeer::WaitForServed(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return m_impl->served >= count; });
}

}  // namespace rktest
