#include "HttpClient.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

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

// The request path without its query, for cookie matching: "/a/b?x" gives "/a/b", and "?x" or ""
// give "/".
AnsiString PathOf(const AnsiString& target) {
  AnsiString p = target.substr(0, target.find('?'));
  return p.empty() ? AnsiString("/") : p;
}

// A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool HasScheme(const AnsiString& location) {
  const std::size_t colon = location.find(':');
  if (colon == AnsiString::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(location[0]))) return false;
  return std::all_of(location.begin(), location.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// An absolute path without its "." and ".." segments.
AnsiString RemoveDotSegments(const AnsiString& path) {
  std::vector<AnsiString> segments;
  // Segments start after the leading "/": "/a/b/../c" yields "a" and "b", then ".." drops "b", and
  // "c" ends it as "/a/c".
  for (std::size_t start = 1;;) {
    const std::size_t slash = path.find('/', start);
    const AnsiString segment = path.substr(start, slash == AnsiString::npos ? AnsiString::npos : slash - start);
    const bool last = slash == AnsiString::npos;
    if (segment == ".." && !segments.empty()) segments.pop_back();
    if (segment != "." && segment != "..") segments.push_back(segment);
    else if (last) segments.push_back("");  // a final "." or ".." names a folder: "/a/b/.." is "/a/"
    if (last) break;
    start = slash + 1;
  }
  AnsiString result;
  for (const AnsiString& segment : segments) result += "/" + segment;
  return result;
}

// Digits only: no sign, no hex prefix.
bool ParseDecimal(const AnsiString& s, long long& value) {
  // At most 18 digits keeps the value below the long long limit, so stoll cannot throw here; an
  // empty string is rejected, which callers treat as absent.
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

// The system reports time-outs with more than one code.
bool IsTimeout(DWORD code) {
  return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT || code == ERROR_TIMEOUT || code == WAIT_TIMEOUT;
}

WideString ErrorText(DWORD code) {
  wchar_t text[512] = {};
  // The WinHTTP module is searched so codes defined by WinHTTP get text, and the system table
  // covers socket and other system codes; if nothing is found n is 0 and the text is empty.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0, text, 512, nullptr);
  return Trim(WideString(text, n));
}

// The last error of a WinHTTP call; a time-out while the request is being
// sent (name look-up, connect, handshake) is a connect time-out, one while
// waiting for the answer a read time-out.
[[noreturn]] void RaiseLastError(bool sending) {
  // Read first, before any other call can change the thread's last error; callers call this
  // straight after the failing WinHTTP call.
  const DWORD code = GetLastError();
  if (IsTimeout(code)) {
    if (sending) throw EConnectTimeout(WIDE("Connect timed out."), code);
    throw EReadTimeout(WIDE("Read timed out."), code);
  }
  throw ENetworkError(WideFormat(WIDE("HTTP request failed: error %u. %s"), {code, ErrorText(code)}), code);
}

}  // namespace

// ---- TCookieManager ----

IMPLEMENT_CLASS(TCookieManager)

void TCookieManager::AddServerCookies(const std::vector<AnsiString>& headerLines, const AnsiString& host,
                                      const AnsiString& path) {
  // Lower case here, as DomainMatches and CookiesFor compare lower-case names.
  const AnsiString requestHost = LowerCase(host);
  for (const AnsiString& line : headerLines) {
    AnsiString name, value;
    if (!SplitHeader(line, name, value) || !SameText(name, "Set-Cookie")) continue;
    std::vector<AnsiString> parts;
    // Split at every ";"; parts always gets at least one element, so parts[0], the name=value
    // pair, exists.
    for (std::size_t start = 0;;) {
      std::size_t semi = value.find(';', start);
      parts.push_back(Trim(value.substr(start, semi == AnsiString::npos ? AnsiString::npos : semi - start)));
      if (semi == AnsiString::npos) break;
      start = semi + 1;
    }
    std::size_t eq = parts[0].find('=');
    // A pair without "=" or with an empty name is dropped.
    if (eq == AnsiString::npos || Trim(parts[0].substr(0, eq)).empty()) continue;
    Cookie c;
    c.Name = Trim(parts[0].substr(0, eq));
    c.Value = Trim(parts[0].substr(eq + 1));
    c.Domain = requestHost;
    // The default path is the requested path up to its last "/": "/a/b" gives "/a", while "/a" and
    // "" give "/".
    std::size_t slash = path.rfind('/');
    c.Path = slash == 0 || slash == AnsiString::npos ? AnsiString("/") : path.substr(0, slash);
    bool expired = false, foreign = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::size_t aeq = parts[i].find('=');
      AnsiString attr = Trim(parts[i].substr(0, aeq));
      AnsiString val = aeq == AnsiString::npos ? AnsiString() : Trim(parts[i].substr(aeq + 1));
      if (SameText(attr, "Domain") && !val.empty()) {
        AnsiString d = LowerCase(val[0] == '.' ? val.substr(1) : val);
        // The leading "." was removed, so ".example.com" is stored as "example.com"; with several
        // Domain attributes the last one decides.
        foreign = !DomainMatches(requestHost, d);  // refused: not the host's domain
        c.Domain = d;
        c.HostOnly = false;
      } else if (SameText(attr, "Path") && !val.empty() && val[0] == '/') {
        c.Path = val;
      } else if (SameText(attr, "Max-Age")) {
        long long age = 0;
        // A negative or zero Max-Age marks the cookie expired; a positive or unparsable value
        // keeps it, with no expiry time stored.
        expired = !val.empty() && (val[0] == '-' || (ParseDecimal(val, age) && age == 0));
      }
    }
    if (foreign) continue;
    // A cookie with the same name, domain and path is replaced; for an expired cookie this erase
    // alone deletes the stored one.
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
    // The cookie path must be a prefix ending at a "/" boundary: "/a" matches "/a" and "/a/b" but
    // not "/ab". Path is never empty (it is "/" or a value starting with "/"), so back() is valid.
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

void THttpClient::HandleCloser::operator()(void* handle) const { WinHttpCloseHandle(handle); }

void THttpClient::Destroy() {
  // The session is closed before the base class is destroyed.
  Disconnect();
  TObject::Destroy();
}

void THttpClient::Disconnect() { session_.reset(); }

AnsiString THttpClient::Url::Authority() const {
  // Default ports are left out: https on 443 gives "host", http on 8080 gives "host:8080".
  return Port == (Secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT) ? Host
                                                                                     : Host + ":" + IntToStr(Port);
}

THttpClient::Url THttpClient::ParseUrl(const AnsiString& url) {
  Url u;
  AnsiString rest;
  if (StartsWithText(url, "http://")) {
    rest = url.substr(7);
  } else if (StartsWithText(url, "https://")) {
    rest = url.substr(8);
    u.Secure = true;
    u.Port = INTERNET_DEFAULT_HTTPS_PORT;
  } else {
    throw EHttpError(Format("Unsupported address: %s", {url}));
  }
  std::size_t end = rest.find_first_of("/?");
  AnsiString authority = rest.substr(0, end);
  u.Target = end == AnsiString::npos ? AnsiString("/") : rest.substr(end);
  if (u.Target[0] == '?') u.Target.insert(0, "/");
  // The last ":" starts the port; without one, substr(0, npos) keeps the whole authority as the
  // host, and Port keeps the scheme's default.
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

// Resolved as a browser resolves a link: only a location that begins
// with a scheme is absolute, "//" keeps the scheme, a path is taken from
// the root or from the requested path's folder, a lone query replaces
// the query; "." and ".." segments are resolved and a fragment is never
// sent.
THttpClient::Url THttpClient::ResolveLocation(const Url& base, const AnsiString& location) {
  // Example: a base target "/a/b?x" and the location "c/../d?z#f" give "/a/d?z". The fragment is
  // cut and the base folder "/a/" is joined. RemoveDotSegments drops "c/..", and the query is
  // appended.
  const AnsiString ref = location.substr(0, location.find('#'));
  if (HasScheme(ref)) return ParseUrl(ref);
  // "//host/p" takes the base's scheme and is parsed fresh, so its port defaults to that scheme's.
  if (ref.compare(0, 2, "//") == 0) return ParseUrl((base.Secure ? "https:" : "http:") + ref);
  Url u = base;
  const std::size_t query = ref.find('?');
  const AnsiString path = ref.substr(0, query);
  const AnsiString basePath = PathOf(base.Target);
  if (!path.empty())
    u.Target = RemoveDotSegments(path[0] == '/' ? path : basePath.substr(0, basePath.rfind('/') + 1) + path);
  else if (query != AnsiString::npos)
    u.Target = basePath;
  if (query != AnsiString::npos) u.Target += ref.substr(query);
  return u;
}

AnsiString THttpClient::Get(const AnsiString& url) {
  // The body collects in memory and is then copied byte for byte into the string.
  TOwn<TMemoryStream> body = Make<TMemoryStream>();
  DoGet(url, *body);
  return AnsiString(static_cast<const char*>(body->Memory()), static_cast<std::size_t>(body->Size()));
}

void THttpClient::Get(const AnsiString& url, TStream& stream) { DoGet(url, stream); }

void THttpClient::DoGet(const AnsiString& address, TStream& body) {
  // The first authority is kept so the caller's Host header is sent only while the hops stay on
  // it.
  const Url first = ParseUrl(address);
  Url url = first;
  for (int redirects = 0;; ++redirects) {
    // Headers are built per hop so cookies set by the previous hop go out with this one.
    if (Exchange(url, BuildHeaders(url, url.Authority() == first.Authority()), body)) {
      // Only a final 2xx returns normally; any other final status throws with the status line as
      // message and the status as code.
      if (responseCode_ < 200 || responseCode_ > 299)
        throw EHttpProtocolError(AnsiStringToWide(responseText_), responseCode_);
      return;
    }
    // With the default 15, fifteen redirects are followed and a sixteenth throws.
    if (redirects >= RedirectMaximum) throw EHttpError(Format("Too many redirects: more than %d", {RedirectMaximum}));
    // Location is read from the headers that Exchange just stored.
    url = ResolveLocation(url, HeaderValue("Location"));
  }
}

// Sends one request and reads its response; the body goes to Body unless
// the response is a redirect to follow or an error status. Returns false
// for a redirect to follow.
bool THttpClient::Exchange(const Url& url, const AnsiString& headers, TStream& body) {
  // The session opens lazily and is kept until Disconnect; connection and request handles live
  // only for this exchange and close when they go out of scope.
  if (!session_) {
    // No proxy, like a plain socket; cookies and redirects are handled here.
    session_.reset(
        WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) RaiseLastError(true);
  }
  Handle connection(
      WinHttpConnect(session_.get(), AnsiStringToWide(url.Host).c_str(), static_cast<INTERNET_PORT>(url.Port), 0));
  if (!connection) RaiseLastError(true);
  // Escaping is switched off so the target goes out exactly as given.
  const DWORD flags =
      WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY | (url.Secure ? WINHTTP_FLAG_SECURE : 0);
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", AnsiStringToWide(url.Target).c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) RaiseLastError(true);
  // WinHTTP's own cookie, redirect and authentication handling is off, so cookies and redirects
  // are handled only by this class.
  DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
  // At least 1 ms: 0 would mean no limit. The wait for the response
  // headers has a time-out of its own.
  const int connectWait = std::max(ConnectTimeout, 1), readWait = std::max(ReadTimeout, 1);
  DWORD responseWait = static_cast<DWORD>(readWait);
  // WinHttpSetTimeouts takes resolve, connect, send and receive limits: look-up and connect get
  // ConnectTimeout, send and receive get ReadTimeout.
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features) ||
      !WinHttpSetTimeouts(request.get(), connectWait, connectWait, readWait, readWait) ||
      !WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseWait, sizeof responseWait) ||
      !WinHttpAddRequestHeaders(request.get(), AnsiStringToWide(headers).c_str(), static_cast<DWORD>(-1L),
                                WINHTTP_ADDREQ_FLAG_ADD))
    RaiseLastError(true);
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    RaiseLastError(true);
  // From here on a time-out counts as a read time-out.
  if (!WinHttpReceiveResponse(request.get(), nullptr)) RaiseLastError(false);

  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    RaiseLastError(false);
  responseCode_ = static_cast<int>(status);
  // The raw block: the status line, the header lines as received, an empty line.
  size = 0;
  // This call only asks for the size in bytes, so its failure is expected and ignored; one extra
  // wchar_t leaves room for the terminator.
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                           &size, WINHTTP_NO_HEADER_INDEX))
    RaiseLastError(false);
  // The second call reports the length without the terminator, so the string is cut to the
  // received text.
  raw.resize(size / sizeof(wchar_t));
  rawHeaders_.clear();
  responseText_.clear();
  // Example: "HTTP/1.1 200 OK", "A: 1", " 2", "" gives the status line "HTTP/1.1 200 OK" and one
  // header, "A: 1 2"; parsing stops at the empty line.
  for (std::size_t start = 0; start < raw.size();) {
    std::size_t end = std::min(raw.find(L"\r\n", start), raw.size());
    AnsiString line = WideStringToAnsi(raw.substr(start, end - start));
    start = end + 2;
    if (responseText_.empty()) responseText_ = line;
    else if (line.empty()) break;
    else if ((line[0] == ' ' || line[0] == '\t') && !rawHeaders_.empty()) rawHeaders_.back() += " " + Trim(line);
    else rawHeaders_.push_back(line);
  }

  // Cookies are taken from every response, redirects included, so the next hop sends them.
  if (AllowCookies && CookieManager) CookieManager->AddServerCookies(rawHeaders_, url.Host, PathOf(url.Target));

  // Only 301, 302, 303 and 307 with a non-empty Location are followed, and only with
  // HandleRedirects set; any other response is final.
  const bool redirect =
      HandleRedirects &&
      (responseCode_ == 301 || responseCode_ == 302 || responseCode_ == 303 || responseCode_ == 307) &&
      !HeaderValue("Location").empty();
  // Unwanted bodies are read too, so that the connection can be kept.
  const bool wanted = !redirect && responseCode_ >= 200 && responseCode_ <= 299;
  char buffer[8192];
  long long received = 0;
  for (;;) {
    DWORD read = 0;
    // A failed or timed-out read throws; a zero-byte read ends the body.
    if (!WinHttpReadData(request.get(), buffer, sizeof buffer, &read)) RaiseLastError(false);
    if (read == 0) break;
    if (wanted) body.WriteBuffer(buffer, static_cast<std::int32_t>(read));
    received += read;
  }
  // The system ends a body cut short by a closed connection as if it were whole.
  long long length = 0;
  // Example: Content-Length 1000 with 600 bytes received throws after those 600 bytes were written
  // to the stream. Chunked bodies, 204 and bodies without a parsable length are not checked; Pos
  // returning 0 means "chunked" was not found.
  if (wanted && responseCode_ != 204 && Pos("chunked", LowerCase(HeaderValue("Transfer-Encoding"))) == 0 &&
      ParseDecimal(HeaderValue("Content-Length"), length) && received < length)
    throw ENetworkError(WIDE("The connection was closed before the whole body arrived."),
                        ERROR_WINHTTP_CONNECTION_ERROR);
  return !redirect;
}

AnsiString THttpClient::BuildHeaders(const Url& url, bool sameAuthority) const {
  std::vector<AnsiString> lines;
  // Host is always the first line; on a hop to another authority, that authority is sent instead
  // of Request.Host.
  lines.push_back("Host: " + (sameAuthority && !Request.Host.empty() ? Request.Host : url.Authority()));
  auto add = [&](const char* name, const AnsiString& value) {
    if (!value.empty()) lines.push_back(AnsiString(name) + ": " + value);
  };
  add("Connection", Request.Connection);
  add("Accept-Language", Request.AcceptLanguage);
  add("Accept-Encoding", Request.AcceptEncoding);
  add("User-Agent", Request.UserAgent);
  add("Cache-Control", Request.CacheControl);
  // Custom lines go in unchanged, between Cache-Control and Referer.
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

  // Checked before sending, so no address or header value can end the request line or a header
  // line early and start a line of its own.
  if (url.Target.find_first_of(" \r\n") != AnsiString::npos) throw EHttpError("Invalid characters in the address");
  AnsiString block;
  for (const AnsiString& l : lines) {
    if (l.find_first_of("\r\n") != AnsiString::npos) throw EHttpError("Line break in a request header");
    // Lines are joined by CRLF with none after the last; the block is passed with length -1, so
    // WinHTTP reads it up to its terminating null.
    if (!block.empty()) block += "\r\n";
    block += l;
  }
  return block;
}

AnsiString THttpClient::HeaderValue(const AnsiString& name) const {
  for (const AnsiString& line : rawHeaders_) {
    AnsiString n, v;
    // The first matching line wins, with the name compared case-insensitively; a missing header
    // and an empty one both give an empty string.
    if (SplitHeader(line, n, v) && SameText(n, name)) return v;
  }
  return AnsiString();
}
