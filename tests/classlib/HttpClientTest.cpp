/*
 * Tests THttpClient against a local SpeechServer, which logs each request line and header list and
 * answers each path with a configured SpeechReply. Each test builds a Client and sends Get calls.
 * Request settings and gathered cookies stay on the client between calls, so a later Get sees
 * whatever earlier steps set or cleared. The tests cover exact header order, body framing,
 * redirects (including one to HTTPS), cookie scoping, error statuses, connection reuse and
 * timeouts.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <winhttp.h>

#include <tuple>

#include "HttpClient.h"
#include "SpeechServer.h"
#include "TestEnvironment.h"

namespace {

// Pairs a client with its own cookie manager. The client gets only a plain pointer to the manager,
// so both objects must live together for cookies to carry from one Get to the next.
struct Client {
  TOwn<THttpClient> Http = Make<THttpClient>();
  TOwn<TCookieManager> Cookies = Make<TCookieManager>();
  Client() { Http->CookieManager = Cookies.get(); }
};

// Builds a reply from a status, extra header lines in order and a body. The defaults give a bare
// reply such as Reply(500).
SpeechReply Reply(int status, std::vector<std::string> headers = {}, std::string body = {}) {
  SpeechReply r;
  r.Status = status;
  r.Headers = std::move(headers);
  r.Body = std::move(body);
  return r;
}

// Cuts the method and version from a request line. For "GET /a?b HTTP/1.1", the text from index 4
// up to the last space gives "/a?b". It assumes a three-letter method followed by a space.
std::string Target(const LoggedRequest& r) { return r.Line.substr(4, r.Line.rfind(' ') - 4); }

}  // namespace

// The logs fix the header order as Host, Connection, Accept-Language, Accept-Encoding (only when
// set), User-Agent, Cache-Control, custom lines, then Referer. Empty fields send no line at all.
// Host is the explicit Request.Host, not the server's address.
TEST(HttpClient, SendsExactlyTheGivenHeadersInOrder) {
  SpeechServer server;
  Client c;
  c.Http->Request.Host = "service.test";
  c.Http->Request.AcceptLanguage = "zh-CN";
  c.Http->Request.UserAgent = "Agent/1.0";
  c.Http->Request.CacheControl = "no-cache";
  c.Http->Request.Referer = "http://static.test/player.swf";
  c.Http->Request.CustomHeaders = {"Cookie: PREF=ID=1; ", "x-flash-version: 10,2,159,1"};
  c.Http->Get(server.Url("/?hl=zh-CN&tab=wT"));
  c.Http->Request.AcceptEncoding = "identity";
  // Clearing the cookies keeps any cookie gathered from the first answer out of the second header
  // list, which must match exactly.
  c.Cookies->Clear();
  c.Http->Request.CustomHeaders.clear();
  c.Http->Request.Referer.clear();
  c.Http->Get(server.Url("/second"));

  auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Line, "GET /?hl=zh-CN&tab=wT HTTP/1.1");
  EXPECT_EQ(log[0].Headers,
            (std::vector<std::string>{"Host: service.test", "Connection: Keep-Alive", "Accept-Language: zh-CN",
                                      "User-Agent: Agent/1.0", "Cache-Control: no-cache", "Cookie: PREF=ID=1; ",
                                      "x-flash-version: 10,2,159,1", "Referer: http://static.test/player.swf"}));
  EXPECT_EQ(log[1].Headers, (std::vector<std::string>{"Host: service.test", "Connection: Keep-Alive",
                                                      "Accept-Language: zh-CN", "Accept-Encoding: identity",
                                                      "User-Agent: Agent/1.0", "Cache-Control: no-cache"}));
}

// Set-Cookie lines stay in RawHeaders, in the order received and mixed with other headers. The
// server's Content-Length comes last. ResponseText is the whole status line.
TEST(HttpClient, ReturnsTheBodyAndTheRawHeaderLinesOfTheLastResponse) {
  SpeechServer server;
  server.Answer("/page",
                Reply(200, {"Set-Cookie: A=1; path=/", "X-Other: y", "Set-Cookie: PREF=ID=2; path=/"}, "hello"));
  Client c;
  EXPECT_EQ(c.Http->Get(server.Url("/page")), "hello");
  EXPECT_EQ(c.Http->ResponseCode(), 200);
  EXPECT_EQ(c.Http->ResponseText(), "HTTP/1.1 200 OK");
  EXPECT_EQ(c.Http->RawHeaders(), (std::vector<AnsiString>{"Set-Cookie: A=1; path=/", "X-Other: y",
                                                           "Set-Cookie: PREF=ID=2; path=/", "Content-Length: 5"}));
}

TEST(HttpClient, ReadsContentLengthChunkedAndCloseDelimitedBodies) {
  const std::string big = MakeToneWav(400);  // several chunks of the stand-in's 1000 bytes
  struct Case {
    const char* name;
    bool chunked, untilClose;
    std::string body;
  } cases[] = {{"length", false, false, big},
               {"chunked", true, false, big},
               {"until close", false, true, big},
               {"empty length", false, false, ""},
               {"empty chunked", true, false, ""}};
  SpeechServer server;
  Client c;
  // Each case is fetched twice on one client: once into a stream and once as a returned string.
  // Both read paths must handle each framing and leave the connection ready for the next request.
  // The empty cases check that a zero length or an immediately ending chunk stream yields an empty
  // body.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SpeechReply r = Reply(200, {}, k.body);
    r.Chunked = k.chunked;
    r.UntilClose = k.untilClose;
    server.Answer("/body", r);
    TOwn<TMemoryStream> stream = Make<TMemoryStream>();
    c.Http->Get(server.Url("/body"), *stream);
    EXPECT_EQ(std::string(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->Size())),
              k.body);
    EXPECT_EQ(c.Http->Get(server.Url("/body")), k.body);
  }
}

TEST(HttpClient, FollowsRedirectsToTheLocation) {
  struct Case {
    int status;
    std::string location, finalTarget;
  } cases[] = {{301, "/to301?x=1", "/to301?x=1"},
               {302, "http://127.0.0.1:PORT/to302", "/to302"},
               {302, "HTTP://127.0.0.1:PORT/upper", "/upper"},
               {302, "//127.0.0.1:PORT/same-scheme", "/same-scheme"},
               {303, "to303", "/dir/to303"},
               {307, "/to307", "/to307"},
               // An address in the query does not make the location absolute.
               {302, "/next?u=http://x", "/next?u=http://x"},
               {302, "next?u=https://x/y", "/dir/next?u=https://x/y"},
               {302, "?page=2", "/dir/start?page=2"},
               {302, "../up/./here#part", "/up/here"},
               {302, "./..", "/"}};
  SpeechServer server;
  Client c;
  // Relative locations resolve against /dir/start. "to303" replaces the last segment, "?page=2"
  // keeps the path and swaps the query, "../up/./here#part" drops dot segments and the fragment,
  // and "./.." cannot climb above "/". The scheme check ignores case and looks only before the
  // path, so a URL inside the query stays relative.
  c.Http->Request.Host = "explicit.test";
  for (Case k : cases) {
    SCOPED_TRACE(k.location);
    // The real port is known only once the server listens, so it is spliced into the location
    // here.
    if (std::size_t p = k.location.find("PORT"); p != std::string::npos)
      k.location.replace(p, 4, std::to_string(server.Port()));
    server.ClearLog();
    server.Answer("/dir/start", Reply(k.status, {"Location: " + k.location}));
    server.Answer(k.finalTarget, Reply(200, {}, "arrived"));
    EXPECT_EQ(c.Http->Get(server.Url("/dir/start")), "arrived");
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(Target(log[1]), k.finalTarget);
    EXPECT_EQ(log[1].Header("Host"), "explicit.test");  // the same service
  }
}

TEST(HttpClient, FollowsARedirectToHttpsAndRefusesACertificateForAnotherName) {
  SpeechServer service, secure;
  const std::string base = secure.SecureUrl("");
  secure.Answer("/page", Reply(200, {"Set-Cookie: S=1; path=/", "X-Over: tls"}, "secure page"));
  SpeechReply moved;
  moved.MovedTo = base;
  service.Answer("/page", moved);
  Client c;
  c.Http->Request.Host = "service.test";
  c.Http->Request.AcceptLanguage = "zh-CN";
  EXPECT_EQ(c.Http->Get(service.Url("/page?q=1")), "secure page");
  EXPECT_EQ(c.Http->RawHeaders(),
            (std::vector<AnsiString>{"Set-Cookie: S=1; path=/", "X-Over: tls", "Content-Length: 11"}));
  EXPECT_EQ(c.Cookies->Count(), 1);
  auto log = secure.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Line, "GET /page?q=1 HTTP/1.1");
  EXPECT_EQ(log[0].Headers,
            (std::vector<std::string>{"Host: " + base.substr(8), "Connection: Keep-Alive", "Accept-Language: zh-CN"}));

  // The same certificate for a name it was not made for: refused, not ignored.
  moved.MovedTo = "https://localhost:" + base.substr(base.rfind(':') + 1);
  // Only the host name changes, keeping the secure port after the last colon. Any of three WinHTTP
  // secure-failure codes is accepted. A request count still at 1 shows that no request got through
  // the failed handshake.
  service.Answer("/other", moved);
  try {
    c.Http->Get(service.Url("/other"));
    ADD_FAILURE() << "no error";
  } catch (const ENetworkError& e) {
    EXPECT_TRUE(e.ErrorCode == ERROR_WINHTTP_SECURE_FAILURE || e.ErrorCode == ERROR_WINHTTP_SECURE_CHANNEL_ERROR ||
                e.ErrorCode == ERROR_WINHTTP_SECURE_CERT_CN_INVALID)
        << e.ErrorCode;
  }
  EXPECT_EQ(secure.RequestCount(), 1u);
}

// With RedirectMaximum at 3, the first request plus three followed redirects make four requests.
// The client then raises instead of following again.
TEST(HttpClient, StopsARedirectLoop) {
  SpeechServer server;
  server.Answer("/loop", Reply(302, {"Location: /loop"}));
  Client c;
  c.Http->RedirectMaximum = 3;
  EXPECT_THROW(c.Http->Get(server.Url("/loop")), EHttpError);
  EXPECT_EQ(server.RequestCount(), 4u);
}

// The 302's cookie is stored before its Location is followed, so the second request already
// carries it and the first carries none.
TEST(HttpClient, CookieManagerGathersCookiesAcrossRedirectsAndCanBeEmptied) {
  SpeechServer server;
  server.Answer("/login", Reply(302, {"Set-Cookie: SID=31d4; path=/", "Location: /home"}));
  server.Answer("/home", Reply(200, {}, "home"));
  Client c;
  c.Http->Get(server.Url("/login"));
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].HasHeader("Cookie"));
  EXPECT_EQ(log[1].Header("Cookie"), "SID=31d4");
  EXPECT_EQ(c.Cookies->Count(), 1);

  // Gathered cookies join a Cookie line the caller gives.
  c.Http->Request.CustomHeaders = {"Cookie: PREF=ID=1; "};
  c.Http->Get(server.Url("/home"));
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "PREF=ID=1; SID=31d4");

  c.Cookies->Clear();
  c.Http->Request.CustomHeaders.clear();
  c.Http->Get(server.Url("/home"));
  EXPECT_FALSE(server.Requests().back().HasHeader("Cookie"));

  // With AllowCookies off, the Set-Cookie from /login is not stored, so the count stays 0 after
  // the earlier Clear.
  c.Http->AllowCookies = false;
  c.Http->Get(server.Url("/login"));
  EXPECT_EQ(c.Cookies->Count(), 0);
}

TEST(HttpClient, CookieManagerKeepsCookiesToTheirHostAndPath) {
  TOwn<TCookieManager> m = Make<TCookieManager>();
  m->AddServerCookies(
      {"Set-Cookie: a=1", "Set-Cookie: b=2; Path=/docs", "Set-Cookie: c=3; Domain=.example.com; Path=/",
       "Set-Cookie: d=4; Domain=other.org", "Set-Cookie: novalue", "X-Set-Cookie: e=5", "set-cookie: f=6; path=/"},
      "www.Example.com", "/app/page");
  struct Case {
    const char* host;
    const char* path;
    const char* cookies;
  } cases[] = {{"www.example.com", "/app/x", "a=1; c=3; f=6"},
               {"www.example.com", "/docs/a", "b=2; c=3; f=6"},
               {"www.example.com", "/docsx", "c=3; f=6"},
               {"example.com", "/app", "c=3"},
               {"mail.example.com", "/", "c=3"},
               {"notexample.com", "/", ""},
               {"other.org", "/", ""}};
  for (const Case& k : cases) EXPECT_EQ(m->CookiesFor(k.host, k.path), k.cookies) << k.host << k.path;

  // The same cookie replaces the old value; Max-Age=0 removes it.
  m->AddServerCookies({"Set-Cookie: f=7; path=/"}, "www.example.com", "/");
  // The removal names the same path a=1 was stored under, so it deletes that cookie. f=7 replaces
  // f=6 because name, host and path match.
  m->AddServerCookies({"Set-Cookie: a=1; Max-Age=0; path=/app"}, "www.example.com", "/");
  EXPECT_EQ(m->CookiesFor("www.example.com", "/app/x"), "c=3; f=7");
}

// 404, 500 and a 302 with no Location each raise EHttpProtocolError carrying the status code, with
// the status line as message. A following fetch of "/" then succeeds on the same client.
TEST(HttpClient, ErrorStatusRaisesAndTheClientGoesOn) {
  SpeechServer server;
  server.Answer("/missing", Reply(404, {}, "no such page"));
  server.Answer("/broken", Reply(500));
  server.Answer("/moved", Reply(302));  // no Location to follow
  Client c;
  for (auto [target, code, text] : {std::tuple{"/missing", 404, "HTTP/1.1 404 Not Found"},
                                    std::tuple{"/broken", 500, "HTTP/1.1 500 Internal Server Error"},
                                    std::tuple{"/moved", 302, "HTTP/1.1 302 Found"}}) {
    try {
      c.Http->Get(server.Url(target));
      ADD_FAILURE() << target << " did not raise";
    } catch (const EHttpProtocolError& e) {
      EXPECT_EQ(e.ErrorCode, code);
      EXPECT_EQ(e.Message(), AnsiStringToWide(text));
    }
    EXPECT_EQ(c.Http->Get(server.Url("/")).substr(0, 6), "<html>");
  }
}

// A body cut short raises ENetworkError rather than returning a partial result. The next full
// audio answer still arrives whole.
TEST(HttpClient, BodyCutShortByAClosedConnectionRaises) {
  SpeechServer server;
  SpeechReply cut = AudioReply(200);
  cut.Truncated = true;
  server.Answer("/cut", cut);
  Client c;
  EXPECT_THROW(c.Http->Get(server.Url("/cut")), ENetworkError);
  EXPECT_EQ(c.Http->Get(server.Url("/translate_tts")), MakeToneWav(300));
}

// The first two Gets share one connection. The dropped connection is closed without warning, and
// PumpMessages gives it time to close. The next Get must open a second connection, and a count of
// four requests shows that the retry reached the server only once.
TEST(HttpClient, KeepsTheConnectionAliveAndReconnectsWhenTheServerDropsIt) {
  SpeechServer server;
  Client c;
  c.Http->Get(server.Url("/"));
  c.Http->Get(server.Url("/translate_tts"));
  EXPECT_EQ(server.Connections(), 1);

  SpeechReply dropping = StartPageReply();
  dropping.Close = true;  // closes without saying so
  server.Answer("/", dropping);
  c.Http->Get(server.Url("/"));
  PumpMessages(50);
  EXPECT_EQ(c.Http->Get(server.Url("/")).substr(0, 6), "<html>");
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(server.RequestCount(), 4u);
}

// A refused connect must fail with ERROR_WINHTTP_CANNOT_CONNECT well under two seconds, not after
// retries.
TEST(HttpClient, RefusedConnectionRaisesAtOnce) {
  SpeechServer server;
  server.Refuse();
  Client c;
  DWORD start = GetTickCount();
  try {
    c.Http->Get(server.Url("/"));
    ADD_FAILURE() << "no error";
  } catch (const ENetworkError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<Cardinal>(ERROR_WINHTTP_CANNOT_CONNECT));
  }
  EXPECT_LT(GetTickCount() - start, 2000u);
}

// A 300 ms limit against a 5000 ms delay must end the wait early. The 250 ms lower bound allows
// for the coarse resolution of GetTickCount.
TEST(HttpClient, ReadTimeoutEndsAWaitForAnAnswer) {
  SpeechServer server;
  SpeechReply slow = StartPageReply();
  slow.DelayMs = 5000;
  server.Answer("/slow", slow);
  Client c;
  c.Http->ReadTimeout = 300;
  DWORD start = GetTickCount();
  EXPECT_THROW(c.Http->Get(server.Url("/slow")), EReadTimeout);
  DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 2000u);
}

// Same timing bounds as the read timeout, here for a connect that gets no answer at all.
TEST(HttpClient, ConnectTimeoutEndsAConnectThatIsNeverAnswered) {
  UnansweredPort port;
  Client c;
  c.Http->ConnectTimeout = 300;
  DWORD start = GetTickCount();
  EXPECT_THROW(c.Http->Get("http://" + port.Host() + "/"), EConnectTimeout);
  DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 2000u);
}

// An unsupported scheme, a file URL, an empty host and a port above 65535 each raise EHttpError.
// No server is needed for these.
TEST(HttpClient, RejectsAddressesItCannotServe) {
  Client c;
  for (const char* url : {"ftp://host/", "file:///C:/x", "http:///path", "http://host:99999/"})
    EXPECT_THROW(c.Http->Get(url), EHttpError) << url;
}
