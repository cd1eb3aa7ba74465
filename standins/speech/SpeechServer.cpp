/*
 * Serves HTTP/1.1 on the loopback address, answering each request from a table of set replies
 * chosen by the longest matching path prefix and logging every request head. One accept thread
 * polls for connections and starts a thread for each. The reply table, log, counters and stop
 * flags are shared under lock_. A reply can be delayed, stalled halfway, truncated, chunked,
 * redirected or sent as raw bytes. The destructor raises stopping_, and every thread notices it
 * within one poll interval before Winsock is ended. UnansweredPort listens but never accepts.
 */
#include "SpeechServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "TlsFront.h"

namespace {

constexpr unsigned kPollMs = 50;  // how often the server threads look for the stop

bool WaitReadable(SOCKET s, unsigned ms) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  // The milliseconds are split into seconds and microseconds: 1500 gives 1 s and 500000 us.
  timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  // True only when data or a pending connection is ready; an error or a time-out counts as not
  // ready.
  return select(0, &readable, nullptr, nullptr, &tv) > 0;
}

// send may take only part of the data, so the loop sends the rest until all has gone or a send
// fails.
bool SendAll(SOCKET s, const std::string& data) {
  for (std::size_t sent = 0; sent < data.size();) {
    int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n == SOCKET_ERROR) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Header names compare case-insensitively, byte by byte.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Any other code gets a generic reason phrase.
      return "Status";
  }
}

std::string Response(const SpeechReply& reply) {
  std::string r = "HTTP/1.1 " + std::to_string(reply.Status) + " " + Reason(reply.Status) + "\r\n";
  for (const std::string& h : reply.Headers) r += h + "\r\n";
  if (reply.Chunked) {
    r += "Transfer-Encoding: chunked\r\n\r\n";
    const std::size_t piece = 1000;
    char size[16];
    // The body goes out in 1000-byte chunks, each led by its length in hex: 2500 bytes give 3e8,
    // 3e8 and 1f4.
    for (std::size_t i = 0; i < reply.Body.size(); i += piece) {
      std::string chunk = reply.Body.substr(i, piece);
      std::snprintf(size, sizeof size, "%x", static_cast<unsigned>(chunk.size()));
      r += std::string(size) + "\r\n" + chunk + "\r\n";
    }
    // A zero-length chunk ends the body.
    return r + "0\r\n\r\n";
  }
  // Without Content-Length the client reads until the connection closes, which Serve does after
  // such a reply.
  if (!reply.UntilClose) r += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
  // Truncated sends only the first half of the body while Content-Length gives the full size: a
  // 100-byte body sends 50 bytes.
  return r + "\r\n" + (reply.Truncated ? reply.Body.substr(0, reply.Body.size() / 2) : reply.Body);
}

// Starts Winsock and listens on 127.0.0.1 at the port or, with 0, at a
// free one; Addr is the address listened at. The caller closes the socket
// and ends Winsock.
SOCKET Listen(unsigned short port, int backlog, sockaddr_in& addr) {
  WSADATA data;
  // Each Listen starts Winsock once; the destructor of its owner ends it with the matching
  // WSACleanup.
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  int size = sizeof addr;
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(s, backlog) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    throw std::runtime_error("cannot listen on the loopback address");
  }
  return s;
}

}  // namespace

std::string LoggedRequest::Header(const std::string& name) const {
  for (const std::string& h : Headers) {
    std::size_t colon = h.find(':');
    if (colon != std::string::npos && SameName(h.substr(0, colon), name)) {
      std::size_t start = h.find_first_not_of(' ', colon + 1);
      return start == std::string::npos ? std::string() : h.substr(start);
    }
  }
  return {};
}

bool LoggedRequest::HasHeader(const std::string& name) const {
  for (const std::string& h : Headers)
    if (SameName(h.substr(0, h.find(':')), name)) return true;
  return false;
}

std::string MakeToneWav(unsigned milliseconds, unsigned hertz) {
  const std::uint32_t rate = 8000;
  // 8000 mono samples a second at 2 bytes each: 300 ms gives 2400 samples and 4800 data bytes,
  // 4844 bytes in all.
  const std::uint32_t samples = rate * milliseconds / 1000;
  const std::uint32_t dataSize = samples * 2;
  std::string wav;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](std::uint16_t v) {
    for (int i = 0; i < 2; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  wav += "RIFF";
  // The RIFF size counts everything after this field: 36 header bytes plus the data.
  u32(36 + dataSize);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  // The byte rate and then the block size below follow from one 16-bit channel: 2 bytes per
  // sample.
  u32(rate * 2);
  u16(2);
  u16(16);
  wav += "data";
  u32(dataSize);
  for (std::uint32_t i = 0; i < samples; ++i)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(6.283185307 * hertz * i / rate))));
  return wav;
}

SpeechReply StartPageReply() {
  SpeechReply r;
  r.Headers = {
      "Content-Type: text/html; charset=UTF-8",
      "Set-Cookie: NID=67=nid; expires=Wed, 01-Jan-2031 00:00:00 GMT; path=/; HttpOnly",
      "Set-Cookie: PREF=ID=1a2b3c4d:TM=1300000000:LM=1300000000:S=AbCd; expires=Wed, 01-Jan-2031 00:00:00 GMT; path=/"};
  r.Body = "<html><body>start page</body></html>";
  return r;
}

SpeechReply AudioReply(unsigned milliseconds) {
  SpeechReply r;
  r.Headers = {"Content-Type: audio/mpeg"};
  r.Body = MakeToneWav(milliseconds);
  return r;
}

SpeechServer::SpeechServer(unsigned short port) {
  sockaddr_in addr;
  // Port 0 takes a free port; port_ holds the one actually bound.
  listener_ = Listen(port, SOMAXCONN, addr);
  port_ = ntohs(addr.sin_port);
  replies_["/"] = StartPageReply();
  replies_["/translate_tts"] = AudioReply(300);
  // Started last, so the reply table is complete before the first request can arrive.
  acceptThread_ = std::thread(&SpeechServer::AcceptLoop, this);
}

SpeechServer::~SpeechServer() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  // Wakes handlers sleeping in WaitStopped for a delay or a stall.
  stopped_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  // The accept loop is the only thread that adds handlers, so once it is joined the list no longer
  // changes.
  for (std::thread& t : connectionThreads_) t.join();
  WSACleanup();
}

std::string SpeechServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string SpeechServer::Url(const std::string& target) const { return "http://" + Host() + target; }

std::string SpeechServer::SecureUrl(const std::string& target) {
  // The secure forward is set up once, on first use, and reused after that.
  if (!securePort_) securePort_ = TlsFront::Instance().Forward(port_);
  return "https://127.0.0.1:" + std::to_string(securePort_) + target;
}

void SpeechServer::Answer(const std::string& prefix, const SpeechReply& reply) {
  std::lock_guard guard(lock_);
  replies_[prefix] = reply;
}

void SpeechServer::Refuse() {
  {
    std::lock_guard guard(lock_);
    refusing_ = true;  // the accept loop closes the port and ends
  }
  // Waits until the listener is closed, so new connections are refused once Refuse returns.
  if (acceptThread_.joinable()) acceptThread_.join();
}

std::vector<LoggedRequest> SpeechServer::Requests() const {
  std::lock_guard guard(lock_);
  return log_;
}

std::size_t SpeechServer::RequestCount() const {
  std::lock_guard guard(lock_);
  return log_.size();
}

int SpeechServer::Connections() const {
  std::lock_guard guard(lock_);
  return connections_;
}

void SpeechServer::ClearLog() {
  std::lock_guard guard(lock_);
  log_.clear();
}

bool SpeechServer::WaitStopped(unsigned ms) {
  std::unique_lock guard(lock_);
  // True when stopping began, false when ms ran out first.
  return stopped_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void SpeechServer::AcceptLoop() {
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (stopping_ || refusing_) break;
    }
    // Wakes every 50 ms, so the stop and refuse flags are seen without a connection arriving.
    if (!WaitReadable(listener_, kPollMs)) continue;
    SOCKET c = accept(listener_, nullptr, nullptr);
    if (c == INVALID_SOCKET) continue;
    std::lock_guard guard(lock_);
    // Connections are numbered from 1 in the order they are accepted, and each request logs its
    // connection's number.
    connectionThreads_.emplace_back(&SpeechServer::Serve, this, c, ++connections_);
  }
  closesocket(listener_);
}

void SpeechServer::Serve(std::uintptr_t socket, int number) {
  const auto s = static_cast<SOCKET>(socket);
  std::string buffer;
  auto stopping = [this] {
    std::lock_guard guard(lock_);
    return stopping_;
  };
  auto receive = [&]() -> bool {  // false when the peer closed or the server stops
    while (!WaitReadable(s, kPollMs))
      if (stopping()) return false;
    char chunk[4096];
    int n = recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    // Once a megabyte is buffered this returns false, which ends the connection.
    return buffer.size() < (1u << 20);
  };

  for (;;) {
    std::size_t end;
    bool open = true;
    while (open && (end = buffer.find("\r\n\r\n")) == std::string::npos) open = receive();
    if (!open) break;
    LoggedRequest request;
    request.Tick = GetTickCount();
    request.Connection = number;
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    for (std::size_t start = 0;;) {
      std::size_t eol = head.find("\r\n", start);
      std::string line = head.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
      if (start == 0) request.Line = line;
      else request.Headers.push_back(line);
      if (eol == std::string::npos) break;
      start = eol + 2;
    }
    // A missing or non-numeric Content-Length gives 0, so no body is awaited.
    std::string length = request.Header("Content-Length");
    std::size_t bodySize = std::strtoul(length.c_str(), nullptr, 10);
    while (open && buffer.size() < bodySize) open = receive();
    if (!open) break;
    // The body is thrown away; only the head is logged.
    buffer.erase(0, bodySize);

    std::size_t sp1 = request.Line.find(' ');
    std::size_t sp2 = request.Line.find(' ', sp1 + 1);
    // The target is the text between the first two spaces: "GET /translate_tts?q=x HTTP/1.1" gives
    // "/translate_tts?q=x".
    std::string target = sp1 == std::string::npos ? std::string() : request.Line.substr(sp1 + 1, sp2 - sp1 - 1);
    SpeechReply reply;
    reply.Status = 404;
    {
      std::lock_guard guard(lock_);
      log_.push_back(request);
      std::size_t best = 0;
      for (const auto& [prefix, r] : replies_)
        if (target.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= best) {
          best = prefix.size();
          reply = r;
        }
    }
    if (!reply.MovedTo.empty()) {
      reply.Status = 301;
      // The full target is appended to MovedTo.
      reply.Headers.push_back("Location: " + reply.MovedTo + target);
    }
    // If the server stops during the delay, the connection is dropped without an answer.
    if (reply.DelayMs && WaitStopped(reply.DelayMs)) break;
    if (!reply.Raw.empty()) {
      SendAll(s, reply.Raw);
      // Raw bytes go out exactly as set, and the connection closes after them.
      break;
    }
    std::string response = Response(reply);
    if (reply.StallMs) {
      const std::size_t body = response.find("\r\n\r\n") + 4;
      // The stall comes after the head and half the body: with 100 body bytes, 50 go first.
      const std::size_t half = body + (response.size() - body) / 2;
      if (!SendAll(s, response.substr(0, half)) || WaitStopped(reply.StallMs)) break;
      response.erase(0, half);
    }
    if (!SendAll(s, response)) break;
    // Otherwise the connection stays open for the next request.
    if (reply.Close || reply.UntilClose || reply.Truncated || SameName(request.Header("Connection"), "close")) break;
  }
  shutdown(s, SD_BOTH);
  closesocket(s);
}

UnansweredPort::UnansweredPort() {
  sockaddr_in addr;
  listener_ = Listen(0, 1, addr);
  port_ = ntohs(addr.sin_port);
  // More attempts than the backlog holds; none is ever accepted.
  for (int i = 0; i < 8; ++i) {
    SOCKET f = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonBlocking = 1;
    // Non-blocking, so connect returns at once instead of waiting for an accept that never comes.
    ioctlsocket(f, FIONBIO, &nonBlocking);
    connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(f);
  }
  Sleep(100);  // their handshakes fill the backlog
}

UnansweredPort::~UnansweredPort() {
  for (std::uintptr_t f : fillers_) closesocket(static_cast<SOCKET>(f));
  closesocket(static_cast<SOCKET>(listener_));
  // Matches the WSAStartup in Listen.
  WSACleanup();
}

std::string UnansweredPort::Host() const { return "127.0.0.1:" + std::to_string(port_); }
