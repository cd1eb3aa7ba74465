// An HTTP/1.1 client on the system's HTTP stack with a cookie manager of
// its own: GET with exact request headers, redirects, connect and read
// time-outs, "http://" and "https://" addresses (certificates checked by
// the system). Redirects are followed here, hop by hop, so that every
// hop's cookies are gathered and sent with the next.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

// A failed network operation; ErrorCode is the system's error code.
class ENetworkError : public Exception {
 public:
  ENetworkError(const WideString& message, Cardinal code) : Exception(message), ErrorCode(code) {}
  const char* ClassName() const override { return "ENetworkError"; }
  Cardinal ErrorCode;
};
DECLARE_EXCEPTION(EConnectTimeout, ENetworkError)  // "Connect timed out."
DECLARE_EXCEPTION(EReadTimeout, ENetworkError)     // "Read timed out."

// A response with an error status: the message is the status line.
class EHttpProtocolError : public Exception {
 public:
  EHttpProtocolError(const WideString& message, int code) : Exception(message), ErrorCode(code) {}
  const char* ClassName() const override { return "EHttpProtocolError"; }
  int ErrorCode;
};

// Unsupported addresses, invalid request headers, redirect loops.
DECLARE_EXCEPTION(EHttpError, Exception)

// Cookies gathered from responses, sent back to the hosts that set them.
class TCookieManager : public TObject {
  DECLARE_CLASS(TCookieManager, TObject)
 public:
  // Takes the cookies of the "Set-Cookie" lines among a response's header
  // lines, for the host (without port) and path that were requested.
  void AddServerCookies(const std::vector<AnsiString>& headerLines, const AnsiString& host, const AnsiString& path);
  // "name=value; name=value" for a request, or empty.
  AnsiString CookiesFor(const AnsiString& host, const AnsiString& path) const;
  void Clear() { cookies_.clear(); }
  int Count() const { return static_cast<int>(cookies_.size()); }

 private:
  struct Cookie {
    AnsiString Name, Value, Domain, Path;
    bool HostOnly = true;
  };
  std::vector<Cookie> cookies_;
};

// The request headers the client sends, in this order with the custom
// lines before Referer; an empty value is not sent.
struct THttpRequestHeaders {
  AnsiString Host;  // empty: the address's host and port
  AnsiString Connection = "Keep-Alive";
  AnsiString AcceptLanguage;
  AnsiString AcceptEncoding;
  AnsiString UserAgent;
  AnsiString CacheControl;
  AnsiString Referer;
  std::vector<AnsiString> CustomHeaders;  // whole lines, "Name: value", sent as given
};

class THttpClient : public TObject {
  DECLARE_CLASS(THttpClient, TObject)
 public:
  void Destroy() override;

  bool AllowCookies = true;
  TCookieManager* CookieManager = nullptr;  // not owned
  bool HandleRedirects = true;
  int RedirectMaximum = 15;
  int ConnectTimeout = 20000;  // milliseconds
  int ReadTimeout = 20000;     // milliseconds, for each wait for data
  THttpRequestHeaders Request;

  // GETs the address (following redirects) and returns the body bytes.
  AnsiString Get(const AnsiString& url);
  // GETs the address and writes the body into the stream.
  void Get(const AnsiString& url, TStream& stream);

  int ResponseCode() const { return responseCode_; }
  const AnsiString& ResponseText() const { return responseText_; }  // the status line
  // The header lines of the last response, in order, without the status line.
  const std::vector<AnsiString>& RawHeaders() const { return rawHeaders_; }
  // Closes the client's session with the system's HTTP stack; the next
  // request opens a new one.
  void Disconnect();

 private:
  struct Url {
    bool Secure = false;
    AnsiString Host;  // without port
    int Port = 80;
    AnsiString Target;  // path and query
    AnsiString Authority() const;
  };
  struct HandleCloser {
    void operator()(void* handle) const;
  };
  using Handle = std::unique_ptr<void, HandleCloser>;

  static Url ParseUrl(const AnsiString& url);
  static Url ResolveLocation(const Url& base, const AnsiString& location);
  void DoGet(const AnsiString& url, TStream& body);
  bool Exchange(const Url& url, const AnsiString& headers, TStream& body);
  AnsiString BuildHeaders(const Url& url, bool sameAuthority) const;
  AnsiString HeaderValue(const AnsiString& name) const;

  Handle session_;
  int responseCode_ = 0;
  AnsiString responseText_;
  std::vector<AnsiString> rawHeaders_;
};
