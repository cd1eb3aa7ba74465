// A loopback HTTP/1.1 server that plays the speech web service in tests:
// the start page sets "PREF" cookies, "/translate_tts" answers with a
// short WAV clip. Answers can be replaced per request target (redirects,
// a move to HTTPS, error statuses, delays, chunked, cut or stalled bodies,
// bytes that are no HTTP at all); every request is logged, also those that
// come in over HTTPS.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SpeechReply {
  int Status = 200;
  std::vector<std::string> Headers;  // extra header lines, "Name: value"
  std::string Body;
  bool Chunked = false;     // chunked transfer-coding instead of Content-Length
  bool UntilClose = false;  // no length: the body ends when the connection closes
  bool Close = false;       // close the connection after this answer
  bool Truncated = false;   // half the body, then the connection closes
  unsigned DelayMs = 0;     // wait before answering (a long one: no answer)
  unsigned StallMs = 0;     // wait after the headers and half the body (a long one: the body never ends)
  std::string MovedTo;      // not empty: a 301 to this address followed by the request's target
  std::string Raw;          // not empty: these bytes as they are, instead of an answer
};

struct LoggedRequest {
  std::string Line;                                   // "GET /target HTTP/1.1"
  std::vector<std::string> Headers;                   // "Name: value", in the order received
  std::uint32_t Tick = 0;                             // GetTickCount when it arrived
  int Connection = 0;                                 // 1 for the first accepted connection
  std::string Header(const std::string& name) const;  // first value, or ""
  bool HasHeader(const std::string& name) const;
};

// A RIFF/WAVE file: 16-bit mono PCM at 8000 Hz, a sine tone.
std::string MakeToneWav(unsigned milliseconds, unsigned hertz = 440);
// The default answers.
SpeechReply StartPageReply();  // Set-Cookie lines NID and PREF
SpeechReply AudioReply(unsigned milliseconds);

class SpeechServer {
 public:
  // Listens on 127.0.0.1, on the port or, with 0, on a free one.
  explicit SpeechServer(unsigned short port = 0);
  ~SpeechServer();
  SpeechServer(const SpeechServer&) = delete;
  SpeechServer& operator=(const SpeechServer&) = delete;

  unsigned short Port() const { return port_; }
  std::string Host() const;  // "127.0.0.1:<port>"
  std::string Url(const std::string& target) const;
  // "https://127.0.0.1:<port>" + Target: a TLS port in front of this
  // server (TlsFront.h), made on first use.
  std::string SecureUrl(const std::string& target);

  // Answers requests whose target (path and query) begins with Prefix;
  // the longest matching prefix wins. "/" and "/translate_tts" are set.
  void Answer(const std::string& prefix, const SpeechReply& reply);
  // Closes the listening port: new connections are refused.
  void Refuse();

  std::vector<LoggedRequest> Requests() const;
  std::size_t RequestCount() const;
  int Connections() const;
  void ClearLog();

 private:
  void AcceptLoop();
  void Serve(std::uintptr_t socket, int number);
  bool WaitStopped(unsigned ms);  // true when stopping

  mutable std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  bool refusing_ = false;
  std::uintptr_t listener_ = ~std::uintptr_t(0);
  unsigned short port_ = 0;
  unsigned short securePort_ = 0;
  std::map<std::string, SpeechReply> replies_;
  std::vector<LoggedRequest> log_;
  int connections_ = 0;
  std::thread acceptThread_;
  std::vector<std::thread> connectionThreads_;
};

// A loopback port that takes no connection: its backlog is full, so a
// connection attempt is never answered and waits until it times out.
class UnansweredPort {
 public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  std::string Host() const;  // "127.0.0.1:<port>"

 private:
  std::uintptr_t listener_;
  unsigned short port_ = 0;
  std::vector<std::uintptr_t> fillers_;  // the attempts that fill the backlog
};
