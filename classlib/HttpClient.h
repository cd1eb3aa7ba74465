// An HTTP/1.1 client over Winsock with a cookie manager: GET with exact
// request headers, redirects, Content-Length, chunked and close-delimited
// bodies, connect and read time-outs. Plain "http://" addresses only.
#pragma once

#include <vector>

#include "Classes.h"
#include "SysUtils.h"

// A failed network operation; ErrorCode is the Winsock error.
class ESocketError : public Exception {
 public:
  ESocketError(const WideString& message, Cardinal code) : Exception(message), ErrorCode(code) {}
  const char* ClassName() const override { return "ESocketError"; }
  Cardinal ErrorCode;
};
DECLARE_EXCEPTION(EConnectTimeout, ESocketError)  // "Connect timed out."
DECLARE_EXCEPTION(EReadTimeout, ESocketError)     // "Read timed out."

// A response with an error status: the message is the status line.
class EHttpProtocolError : public Exception {
 public:
  EHttpProtocolError(const WideString& message, int code) : Exception(message), ErrorCode(code) {}
  const char* ClassName() const override { return "EHttpProtocolError"; }
  int ErrorCode;
};

// Malformed responses, unsupported addresses, redirect loops.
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
  void Create();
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
  bool Connected() const;
  void Disconnect();

 private:
  struct Url {
    AnsiString Host;  // without port
    int Port = 80;
    AnsiString Target;  // path and query
    AnsiString Authority() const;
  };
  static Url ParseUrl(const AnsiString& url);
  static Url ResolveLocation(const Url& base, const AnsiString& location);
  void DoGet(const AnsiString& url, TStream& body);
  bool Exchange(const Url& url, const AnsiString& request, TStream& body);
  AnsiString BuildRequest(const Url& url, bool sameAuthority) const;
  void Connect(const Url& url);
  void SendAll(const AnsiString& data);
  int Receive(char* buffer, int size);  // 0 when the peer closed
  bool FillBuffer();                    // false when the peer closed
  AnsiString ReadLine();
  void ReadExactly(std::int64_t count, TStream& body);
  void ReadChunked(TStream& body);
  void ReadUntilClose(TStream& body);
  AnsiString HeaderValue(const AnsiString& name) const;

  std::uintptr_t socket_ = ~std::uintptr_t(0);  // no connection
  AnsiString connectedTo_;                      // authority of the open connection
  AnsiString buffer_;                           // received bytes not yet consumed
  int responseCode_ = 0;
  AnsiString responseText_;
  std::vector<AnsiString> rawHeaders_;
  bool winsockStarted_ = false;
};
