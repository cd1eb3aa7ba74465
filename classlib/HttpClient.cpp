#include "HttpClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t kMaxLine = 65536;  // a longer header line is not HTTP

bool StartsWithText(const AnsiString& s, const AnsiString& prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// "Name: value" -> Name, value (trimmed); false for a line without ":".
bool SplitHeader(const AnsiString& line, AnsiString& name, AnsiString& value) {
  std::size_t colon = line.find(':');
  if (colon == AnsiString::npos) return false;
  name = Trim(line.substr(0, colon));
  value = Trim(line.substr(colon + 1));
  return true;
}

AnsiString PathOf(const AnsiString& target) {
  AnsiString p = target.substr(0, target.find('?'));
  return p.empty() ? AnsiString("/") : p;
}

[[noreturn]] void RaiseSocketError(int code) {
  throw ESocketError(WideFormat(WIDE("Socket error %d. %s"), {code, SysErrorMessage(code)}), code);
}

[[noreturn]] void RaiseClosed() { throw ESocketError(WIDE("The connection was closed by the server."), WSAECONNRESET); }

// Digits only: no sign, no hex prefix.
bool ParseDecimal(const AnsiString& s, long long& value) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != AnsiString::npos) return false;
  value = std::stoll(s);
  return true;
}

// The host is the domain or a name inside it ("www.example.com" in
// "example.com"); both lower case.
bool DomainMatches(const AnsiString& host, const AnsiString& domain) {
  return host == domain ||
         (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
          host[host.size() - domain.size() - 1] == '.');
}

timeval MillisecondsToTimeval(int ms) {
  if (ms < 0) ms = 0;
  return timeval{ms / 1000, (ms % 1000) * 1000};
}

}  // namespace

// ---- TCookieManager ----

IMPLEMENT_CLASS(TCookieManager)

void TCookieManager::AddServerCookies(const std::vector<AnsiString>& headerLines, const AnsiString& host,
                                      const AnsiString& path) {
  const AnsiString requestHost = LowerCase(host);
  for (const AnsiString& line : headerLines) {
    AnsiString name, value;
    if (!SplitHeader(line, name, value) || !SameText(name, "Set-Cookie")) continue;
    std::vector<AnsiString> parts;
    for (std::size_t start = 0;;) {
      std::size_t semi = value.find(';', start);
      parts.push_back(Trim(value.substr(start, semi == AnsiString::npos ? AnsiString::npos : semi - start)));
      if (semi == AnsiString::npos) break;
      start = semi + 1;
    }
    std::size_t eq = parts[0].find('=');
    if (eq == AnsiString::npos || Trim(parts[0].substr(0, eq)).empty()) continue;
    Cookie c;
    c.Name = Trim(parts[0].substr(0, eq));
    c.Value = Trim(parts[0].substr(eq + 1));
    c.Domain = requestHost;
    std::size_t slash = path.rfind('/');
    c.Path = slash == 0 || slash == AnsiString::npos ? AnsiString("/") : path.substr(0, slash);
    bool expired = false, foreign = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::size_t aeq = parts[i].find('=');
      AnsiString attr = Trim(parts[i].substr(0, aeq));
      AnsiString val = aeq == AnsiString::npos ? AnsiString() : Trim(parts[i].substr(aeq + 1));
      if (SameText(attr, "Domain") && !val.empty()) {
        AnsiString d = LowerCase(val[0] == '.' ? val.substr(1) : val);
        foreign = !DomainMatches(requestHost, d);  // refused: not the host's domain
        c.Domain = d;
        c.HostOnly = false;
      } else if (SameText(attr, "Path") && !val.empty() && val[0] == '/') {
        c.Path = val;
      } else if (SameText(attr, "Max-Age")) {
        long long age = 0;
        expired = !val.empty() && (val[0] == '-' || (ParseDecimal(val, age) && age == 0));
      }
    }
    if (foreign) continue;
    std::erase_if(cookies_,
                  [&](const Cookie& o) { return o.Name == c.Name && o.Domain == c.Domain && o.Path == c.Path; });
    if (!expired) cookies_.push_back(c);
  }
}

AnsiString TCookieManager::CookiesFor(const AnsiString& host, const AnsiString& path) const {
  const AnsiString h = LowerCase(host);
  AnsiString result;
  for (const Cookie& c : cookies_) {
    bool hostMatch = c.HostOnly ? h == c.Domain : DomainMatches(h, c.Domain);
    bool pathMatch = path.compare(0, c.Path.size(), c.Path) == 0 &&
                     (path.size() == c.Path.size() || c.Path.back() == '/' || path[c.Path.size()] == '/');
    if (!hostMatch || !pathMatch) continue;
    if (!result.empty()) result += "; ";
    result += c.Name + "=" + c.Value;
  }
  return result;
}

// ---- THttpClient ----

IMPLEMENT_CLASS(THttpClient)

void THttpClient::Create() {
  WSADATA data;
  int r = WSAStartup(MAKEWORD(2, 2), &data);
  if (r != 0) RaiseSocketError(r);
  winsockStarted_ = true;
}

void THttpClient::Destroy() {
  Disconnect();
  if (winsockStarted_) WSACleanup();
  winsockStarted_ = false;
  TObject::Destroy();
}

AnsiString THttpClient::Url::Authority() const { return Port == 80 ? Host : Host + ":" + IntToStr(Port); }

THttpClient::Url THttpClient::ParseUrl(const AnsiString& url) {
  if (!StartsWithText(url, "http://")) throw EHttpError(Format("Unsupported address: %s", {url}));
  AnsiString rest = url.substr(7);
  std::size_t end = rest.find_first_of("/?");
  AnsiString authority = rest.substr(0, end);
  Url u;
  u.Target = end == AnsiString::npos ? AnsiString("/") : rest.substr(end);
  if (u.Target[0] == '?') u.Target.insert(0, "/");
  std::size_t colon = authority.rfind(':');
  u.Host = authority.substr(0, colon);
  if (colon != AnsiString::npos) {
    long long port = 0;
    if (!ParseDecimal(authority.substr(colon + 1), port) || port <= 0 || port > 65535)
      throw EHttpError(Format("Invalid port in %s", {url}));
    u.Port = static_cast<int>(port);
  }
  if (u.Host.empty()) throw EHttpError(Format("No host in %s", {url}));
  return u;
}

THttpClient::Url THttpClient::ResolveLocation(const Url& base, const AnsiString& location) {
  if (location.find("://") != AnsiString::npos) return ParseUrl(location);
  if (location.compare(0, 2, "//") == 0) return ParseUrl("http:" + location);
  Url u = base;
  if (!location.empty() && location[0] == '/') {
    u.Target = location;
  } else {
    AnsiString dir = PathOf(base.Target);
    u.Target = dir.substr(0, dir.rfind('/') + 1) + location;
  }
  return u;
}

AnsiString THttpClient::Get(const AnsiString& url) {
  TOwn<TMemoryStream> body = Make<TMemoryStream>();
  DoGet(url, *body);
  return AnsiString(static_cast<const char*>(body->Memory()), static_cast<std::size_t>(body->Size()));
}

void THttpClient::Get(const AnsiString& url, TStream& stream) { DoGet(url, stream); }

void THttpClient::DoGet(const AnsiString& address, TStream& body) {
  const Url first = ParseUrl(address);
  Url url = first;
  for (int redirects = 0;; ++redirects) {
    const AnsiString request = BuildRequest(url, url.Authority() == first.Authority());
    if (Exchange(url, request, body)) {
      if (responseCode_ < 200 || responseCode_ > 299)
        throw EHttpProtocolError(AnsiStringToWide(responseText_), responseCode_);
      return;
    }
    if (redirects >= RedirectMaximum) throw EHttpError(Format("Too many redirects: more than %d", {RedirectMaximum}));
    url = ResolveLocation(url, HeaderValue("Location"));
  }
}

// Sends the request and reads the response; the body goes to Body unless
// the response is a redirect to follow or an error status. Returns false
// for a redirect to follow.
bool THttpClient::Exchange(const Url& url, const AnsiString& request, TStream& body) {
  for (int attempt = 0;; ++attempt) {
    if (Connected() && connectedTo_ != url.Authority()) Disconnect();
    const bool reused = Connected();
    if (!reused) Connect(url);
    buffer_.clear();
    try {
      SendAll(request);
      if (FillBuffer()) break;
      if (!reused || attempt > 0) RaiseClosed();
    } catch (const EReadTimeout&) {
      Disconnect();
      throw;
    } catch (const ESocketError&) {
      Disconnect();
      if (!reused || attempt > 0) throw;
    }
    // The server dropped the kept-alive connection: once more on a new one.
    Disconnect();
  }

  try {
    AnsiString version;
    do {  // interim 1xx answers come before the real one
      responseText_ = ReadLine();
      if (!StartsWithText(responseText_, "HTTP/") || responseText_.size() < 12 || responseText_[8] != ' ')
        throw EHttpError(Format("Invalid HTTP response: %s", {responseText_.substr(0, 100)}));
      version = responseText_.substr(0, 8);
      long long code = 0;
      if (!ParseDecimal(responseText_.substr(9, 3), code) || code < 100) throw EHttpError("Invalid HTTP status");
      responseCode_ = static_cast<int>(code);
      rawHeaders_.clear();
      for (;;) {
        AnsiString line = ReadLine();
        if (line.empty()) break;
        if ((line[0] == ' ' || line[0] == '\t') && !rawHeaders_.empty()) rawHeaders_.back() += " " + Trim(line);
        else rawHeaders_.push_back(line);
      }
    } while (responseCode_ < 200);

    if (AllowCookies && CookieManager) CookieManager->AddServerCookies(rawHeaders_, url.Host, PathOf(url.Target));

    const bool redirect =
        HandleRedirects &&
        (responseCode_ == 301 || responseCode_ == 302 || responseCode_ == 303 || responseCode_ == 307) &&
        !HeaderValue("Location").empty();
    const bool wanted = !redirect && responseCode_ >= 200 && responseCode_ <= 299;
    TOwn<TMemoryStream> dropped = Make<TMemoryStream>();
    TStream& target = wanted ? body : static_cast<TStream&>(*dropped);

    const AnsiString connection = HeaderValue("Connection");
    bool keep = version == "HTTP/1.1" ? !SameText(connection, "close") : SameText(connection, "keep-alive");
    AnsiString length = HeaderValue("Content-Length");
    if (responseCode_ == 204 || responseCode_ == 304) {
      // no body
    } else if (Pos("chunked", LowerCase(HeaderValue("Transfer-Encoding"))) > 0) {
      ReadChunked(target);
    } else if (!length.empty()) {
      long long n = 0;
      if (!ParseDecimal(length, n)) throw EHttpError(Format("Invalid Content-Length: %s", {length}));
      ReadExactly(n, target);
    } else {
      ReadUntilClose(target);
      keep = false;
    }
    if (!keep) Disconnect();
    return !redirect;
  } catch (...) {
    Disconnect();
    throw;
  }
}

AnsiString THttpClient::BuildRequest(const Url& url, bool sameAuthority) const {
  std::vector<AnsiString> lines;
  lines.push_back("Host: " + (sameAuthority && !Request.Host.empty() ? Request.Host : url.Authority()));
  auto add = [&](const char* name, const AnsiString& value) {
    if (!value.empty()) lines.push_back(AnsiString(name) + ": " + value);
  };
  add("Connection", Request.Connection);
  add("Accept-Language", Request.AcceptLanguage);
  add("Accept-Encoding", Request.AcceptEncoding);
  add("User-Agent", Request.UserAgent);
  add("Cache-Control", Request.CacheControl);
  lines.insert(lines.end(), Request.CustomHeaders.begin(), Request.CustomHeaders.end());
  add("Referer", Request.Referer);

  AnsiString cookies =
      AllowCookies && CookieManager ? CookieManager->CookiesFor(url.Host, PathOf(url.Target)) : AnsiString();
  if (!cookies.empty()) {
    auto given =
        std::find_if(lines.begin(), lines.end(), [](const AnsiString& l) { return StartsWithText(l, "Cookie:"); });
    if (given == lines.end()) {
      lines.push_back("Cookie: " + cookies);
    } else {
      // Gathered cookies join a Cookie line given by the caller.
      AnsiString value = TrimRight(given->substr(7));
      if (Trim(value).empty()) *given = "Cookie: " + cookies;
      else *given = "Cookie:" + value + (value.back() == ';' ? " " : "; ") + cookies;
    }
  }

  AnsiString request = "GET " + url.Target + " HTTP/1.1\r\n";
  for (const AnsiString& l : lines) {
    if (l.find_first_of("\r\n") != AnsiString::npos) throw EHttpError("Line break in a request header");
    request += l + "\r\n";
  }
  if (url.Target.find_first_of(" \r\n") != AnsiString::npos) throw EHttpError("Invalid characters in the address");
  return request + "\r\n";
}

bool THttpClient::Connected() const { return socket_ != INVALID_SOCKET; }

void THttpClient::Disconnect() {
  if (!Connected()) return;
  closesocket(socket_);
  socket_ = INVALID_SOCKET;
  connectedTo_.clear();
  buffer_.clear();
}

void THttpClient::Connect(const Url& url) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  int r = getaddrinfo(url.Host.c_str(), IntToStr(url.Port).c_str(), &hints, &found);
  if (r != 0) RaiseSocketError(r);
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, [](addrinfo* a) { freeaddrinfo(a); });

  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) RaiseSocketError(WSAGetLastError());
  socket_ = s;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == SOCKET_ERROR) {
    int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) {
      Disconnect();
      RaiseSocketError(e);
    }
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval tv = MillisecondsToTimeval(ConnectTimeout);
    int n = select(0, nullptr, &writable, &failed, &tv);
    if (n == 0) {
      Disconnect();
      throw EConnectTimeout(WIDE("Connect timed out."), WSAETIMEDOUT);
    }
    int error = 0;
    int size = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    if (n == SOCKET_ERROR) error = WSAGetLastError();
    else if (error == 0 && FD_ISSET(s, &failed)) error = WSAECONNREFUSED;
    if (error != 0) {
      Disconnect();
      RaiseSocketError(error);
    }
  }
  u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);
  DWORD sendTimeout = static_cast<DWORD>(std::max(ReadTimeout, 1));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout), sizeof sendTimeout);
  connectedTo_ = url.Authority();
}

void THttpClient::SendAll(const AnsiString& data) {
  for (std::size_t sent = 0; sent < data.size();) {
    int n = send(socket_, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n == SOCKET_ERROR) RaiseSocketError(WSAGetLastError());
    sent += static_cast<std::size_t>(n);
  }
}

int THttpClient::Receive(char* buffer, int size) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_, &readable);
  timeval tv = MillisecondsToTimeval(ReadTimeout);
  int n = select(0, &readable, nullptr, nullptr, &tv);
  if (n == 0) throw EReadTimeout(WIDE("Read timed out."), WSAETIMEDOUT);
  if (n == SOCKET_ERROR) RaiseSocketError(WSAGetLastError());
  n = recv(socket_, buffer, size, 0);
  if (n == SOCKET_ERROR) RaiseSocketError(WSAGetLastError());
  return n;
}

bool THttpClient::FillBuffer() {
  char chunk[8192];
  int n = Receive(chunk, sizeof chunk);
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return n > 0;
}

AnsiString THttpClient::ReadLine() {
  std::size_t searched = 0;
  for (;;) {
    std::size_t lf = buffer_.find('\n', searched);
    if (lf != AnsiString::npos) {
      AnsiString line = buffer_.substr(0, lf);
      buffer_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (buffer_.size() > kMaxLine) throw EHttpError("Response line too long");
    searched = buffer_.size();
    if (!FillBuffer()) RaiseClosed();
  }
}

void THttpClient::ReadExactly(std::int64_t count, TStream& body) {
  while (count > 0) {
    if (buffer_.empty() && !FillBuffer()) RaiseClosed();
    auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer_.size())));
    body.WriteBuffer(buffer_.data(), static_cast<std::int32_t>(n));
    buffer_.erase(0, n);
    count -= static_cast<std::int64_t>(n);
  }
}

void THttpClient::ReadChunked(TStream& body) {
  for (;;) {
    AnsiString line = ReadLine();
    AnsiString digits = Trim(line.substr(0, line.find(';')));
    long long size = 0;
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != AnsiString::npos)
      throw EHttpError(Format("Invalid chunk size: %s", {line.substr(0, 100)}));
    size = std::stoll(digits, nullptr, 16);
    if (size == 0) break;
    ReadExactly(size, body);
    if (!ReadLine().empty()) throw EHttpError("Invalid chunk end");
  }
  while (!ReadLine().empty()) {
    // trailer lines are not used
  }
}

void THttpClient::ReadUntilClose(TStream& body) {
  for (;;) {
    if (!buffer_.empty()) {
      body.WriteBuffer(buffer_.data(), static_cast<std::int32_t>(buffer_.size()));
      buffer_.clear();
    }
    if (!FillBuffer()) return;
  }
}

AnsiString THttpClient::HeaderValue(const AnsiString& name) const {
  for (const AnsiString& line : rawHeaders_) {
    AnsiString n, v;
    if (SplitHeader(line, n, v) && SameText(n, name)) return v;
  }
  return AnsiString();
}
