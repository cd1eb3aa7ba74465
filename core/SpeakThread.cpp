/*
 * Queues utterances and plays them in turn. The queue's own thread polls every 30 ms and, unless
 * paused, starts a suspended TSpeakThread for the front entry when the limit allows and no live
 * thread holds a player. Each speech thread fetches the service page for its PREF cookie,
 * downloads the audio with that cookie, and only then takes the shared file lock to save, play and
 * close Speak.mpg. Thread ends come back on the main thread through ThreadTerminated, which drops
 * the thread from the running list and may raise OnAllDone.
 */
#include "SpeakThread.h"

#include <algorithm>
#include <mutex>

#include "HttpClient.h"
#include "SysUtils.h"

namespace {

const char kDefaultHost[] = "translate.google.com";
const char kStaticHost[] = "www.gstatic.com";
const char kHostVariable[] = "VELQUIN_SPEECH_HOST";
const char kUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; .NET CLR "
    "3.5.21022)";
// Caps the language code taken from an entry.
constexpr std::size_t kMaxCodeLength = 100;

// All monitor windows share the one "Speak.mpg": whoever holds this lock
// saves, plays and closes it. Downloads run outside it, so that a slow
// service keeps no other window silent.
std::mutex& SpeakFileLock() {
  // A function-local static, so the mutex exists at its first use from any thread.
  static std::mutex lock;
  return lock;
}

// Holds the running list's lock for a scope.
class ListLock {
 public:
  explicit ListLock(TThreadList& list) : Items(list.LockList()), list_(list) {}
  ~ListLock() { list_.UnlockList(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

  // The locked list itself, valid only while this object lives.
  std::vector<void*>& Items;

 private:
  TThreadList& list_;
};

// Letters, digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+",
// every other byte "%XX".
AnsiString UrlEncode(const AnsiString& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  AnsiString r;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        AnsiString("!$'()*-.@_").find(ch) != AnsiString::npos) {
      r += ch;
    } else if (b == ' ') {
      r += '+';
    } else {
      r += '%';
      r += hex[b >> 4];
      r += hex[b & 15];
    }
  }
  return r;
}

// The last "PREF" cookie among the response's header lines, cut after its
// first ";" and followed by a blank ("PREF=ID=abc; "); empty without one.
AnsiString PrefCookie(const std::vector<AnsiString>& lines) {
  AnsiString kept;
  for (const AnsiString& line : lines) {
    if (UpperCase(line.substr(0, 10)) != "SET-COOKIE") continue;
    // Skips "Set-Cookie:" and trims; std::min keeps substr from throwing on a bare ten-character
    // line.
    AnsiString v = Trim(line.substr(std::min<std::size_t>(11, line.size())));
    std::size_t semi = v.find(';');
    // A cookie without attributes is taken whole.
    v = semi == AnsiString::npos ? v + "; " : v.substr(0, semi + 1) + " ";
    // The name is the text before the first "=" and must be "PREF" exactly. "Set-Cookie:
    // PREF=ID=abc; path=/" yields "PREF=ID=abc; ".
    if (v.substr(0, v.find('=')) == "PREF") kept = v;
  }
  return kept;
}

}  // namespace

// ---- TSpeakThread ----

IMPLEMENT_CLASS(TSpeakThread)

void TSpeakThread::Create(const WideString& entry, const AnsiString& host, const AnsiString& directory) {
  // "Hello:en" gives text "Hello" and code "en"; without a colon substr(0, npos) keeps the whole
  // entry and the code stays empty.
  std::size_t colon = entry.rfind(WideChar(':'));
  text_ = entry.substr(0, colon);
  if (colon != WideString::npos) languageCode_ = entry.substr(colon + 1, kMaxCodeLength);
  host_ = host;
  audioFile_ = directory + "Speak.mpg";
  FreeOnTerminate = true;
  TThread::Create(true);
}

void TSpeakThread::Detach() {
  OnTerminate.Clear();
  OnSpeak.Clear();
  Terminate();
}

void TSpeakThread::DoTerminate() {
  // Checked on the main thread, where a detaching queue clears it.
  TThread::Synchronize([this] {
    if (OnTerminate) OnTerminate(this);
  });
}

void TSpeakThread::CheckTerminated() const {
  if (Terminated()) Abort();
}

void TSpeakThread::Execute() {
  // Player_ is set for the whole run, so IsIdle counts this thread as busy from the first request
  // to the end.
  TOwn<TMCIPlayer> player = Make<TMCIPlayer>();
  player_ = player.get();
  try {
    Speak(*player);
    success_ = true;
  } catch (const Exception& e) {
    // A stop request raised by CheckTerminated lands here as a failure too; a detached thread does
    // not report it, since Detach cleared OnSpeak.
    errorText_ = Trim(e.Message());
  } catch (const std::exception& e) {
    errorText_ = Trim(UTF8Decode(e.what()));
  }
  if (!success_) {
    try {
      TThread::Synchronize([this] {
        if (OnSpeak) OnSpeak(false, text_, audioFile_, languageCode_);
      });
    } catch (...) {
      // Failures are not reported any further.
    }
  }
  // The player is freed before player_ is cleared, so HoldsPlayer never turns false while it still
  // exists.
  player.reset();
  player_ = nullptr;
}

void TSpeakThread::Speak(TMCIPlayer& player) {
  TOwn<THttpClient> http = Make<THttpClient>();
  TOwn<TCookieManager> cookies = Make<TCookieManager>();
  http->AllowCookies = true;
  http->CookieManager = cookies.get();
  http->HandleRedirects = true;
  http->ReadTimeout = 20000;
  http->ConnectTimeout = 20000;
  http->Request.Host = host_;
  http->Request.Connection = "Keep-Alive";
  http->Request.AcceptLanguage = "zh-CN";
  http->Request.AcceptEncoding.clear();
  http->Request.UserAgent = kUserAgent;
  http->Request.CacheControl = "no-cache";
  const AnsiString service = "http://" + host_;

  CheckTerminated();
  // This first request only serves to obtain the PREF cookie.
  http->Get(service + "/?hl=zh-CN&tab=wT");
  const AnsiString pref = PrefCookie(http->RawHeaders());
  // The manager's cookies are dropped so that only the hand-built Cookie header goes with the
  // audio request.
  cookies->Clear();
  http->Request.CustomHeaders = {"Cookie: " + pref, "x-flash-version: 10,2,159,1"};
  http->Request.Referer = AnsiString("http://") + kStaticHost + "/translate/sound_player2.swf";
  const AnsiString address = service + "/translate_tts?ie=UTF-8&q=" + UrlEncode(UTF8Encode(text_)) +
                             "&tl=" + UrlEncode(UTF8Encode(languageCode_)) + "&prev=input";

  TOwn<TMemoryStream> audio = Make<TMemoryStream>();
  CheckTerminated();
  http->Get(address, *audio);
  // Taken only after the download, and held until the file is closed.
  std::lock_guard guard(SpeakFileLock());
  try {
    CheckTerminated();
    audio->SaveToFile(audioFile_);
    player.FileName = audioFile_;
    player.Open();
    player.Play();
    // The clip's length, cut short when the queue lets go of this thread.
    const DWORD end = GetTickCount() + player.Length();
    // The LONG cast keeps the difference right across a tick-count wraparound. The clip's length
    // is treated as milliseconds: 1500 ms gives about 75 polls of at most 20 ms each.
    for (LONG left; (left = static_cast<LONG>(end - GetTickCount())) > 0;) {
      CheckTerminated();
      Sleep(static_cast<DWORD>(std::min<LONG>(left, 20)));
    }
    player.Stop();
    player.Close();
  } catch (...) {
    try {
      player.Close();  // before the next utterance may replace the file
    } catch (...) {
    }
    throw;
  }
  http->Disconnect();
}

// ---- TSpeakThreadList ----

IMPLEMENT_CLASS(TSpeakThreadList)

void TSpeakThreadList::Create() {
  running_ = Make<TThreadList>();
  char host[256] = {};
  // N is the value's length when it fits. Zero (unset or empty) or a value of 256 bytes or more
  // falls back to the default host.
  DWORD n = GetEnvironmentVariableA(kHostVariable, host, sizeof host);
  host_ = n > 0 && n < sizeof host ? AnsiString(host, n) : AnsiString(kDefaultHost);
  directory_ = ProgramDirectory();
  // The thread runs at once; Paused, true at first, keeps it from starting anything.
  TThread::Create(false);
}

void TSpeakThreadList::Destroy() {
  // Cleared first, so no thread ending during teardown raises it.
  OnAllDone.Clear();
  TThread::Destroy();  // the queue's thread ends within one poll
  if (running_) {
    ListLock lock(*running_);
    // Speech threads still running must never reach this queue again.
    for (void* t : lock.Items) static_cast<TSpeakThread*>(t)->Detach();
    lock.Items.clear();
    queue_.clear();
  }
  running_.reset();
}

void TSpeakThreadList::Execute() {
  while (!Terminated()) {
    if (Paused) {
      // nothing starts
    } else if (IsIdle()) {
      try {
        StartNext();
      } catch (...) {
        // The entry stays queued and is tried again on the next round.
      }
    }
    // Also bounds how long Destroy waits for this thread.
    Sleep(30);
  }
}

void TSpeakThreadList::StartNext() {
  ListLock lock(*running_);
  // A negative limit is below any list size, so nothing starts.
  if (queue_.empty() || static_cast<int>(lock.Items.size()) >= maxThreads_) return;
  TSpeakThread* thread = New<TSpeakThread>(queue_.front(), host_, directory_);
  thread->OnSpeak = OnSpeak;
  thread->OnTerminate = MakeEvent<&TSpeakThreadList::ThreadTerminated>(this);
  thread->FreeOnTerminate = true;
  // Listed before Start so that its end handler finds it. If New throws, the entry stays at the
  // front of the queue.
  lock.Items.push_back(thread);
  queue_.pop_front();
  thread->Start();
}

void TSpeakThreadList::SetMaxThreads(int count) {
  ListLock lock(*running_);
  // Detaches from the newest threads back until at most max(count, 0) remain; the detached threads
  // still run until they see Terminated.
  while (static_cast<int>(lock.Items.size()) > std::max(count, 0)) {
    static_cast<TSpeakThread*>(lock.Items.back())->Detach();
    lock.Items.pop_back();
  }
  maxThreads_ = count;
}

int TSpeakThreadList::MaxThreads() {
  ListLock lock(*running_);
  return maxThreads_;
}

void TSpeakThreadList::Add(const WideString& entry) {
  ListLock lock(*running_);
  queue_.push_back(entry);
}

bool TSpeakThreadList::IsIdle() {
  ListLock lock(*running_);
  return std::none_of(lock.Items.begin(), lock.Items.end(), [](void* p) {
    auto* t = static_cast<TSpeakThread*>(p);
    // A terminated thread no longer blocks the next start even while it closes its player.
    return !t->Terminated() && t->HoldsPlayer();
  });
}

void TSpeakThreadList::ThreadTerminated(TObject* sender) {
  bool allDone;
  {
    ListLock lock(*running_);
    // A sender that is not listed, such as a detached thread, is simply not found.
    std::erase(lock.Items, static_cast<void*>(static_cast<TSpeakThread*>(sender)));
    allDone = queue_.empty() && lock.Items.empty();
  }
  // Raised after the lock is released.
  if (allDone && OnAllDone) OnAllDone(this);
}

AnsiString TSpeakThreadList::Host() {
  ListLock lock(*running_);
  return host_;
}

void TSpeakThreadList::SetHost(const AnsiString& host) {
  ListLock lock(*running_);
  host_ = host;
}

AnsiString TSpeakThreadList::Directory() {
  ListLock lock(*running_);
  return directory_;
}

void TSpeakThreadList::SetDirectory(const AnsiString& directory) {
  ListLock lock(*running_);
  // Create's audio path appends the file name directly, hence the backslash; threads already made
  // keep their old path.
  directory_ = IncludeTrailingBackslash(directory);
}
