/*
 * Starts one native TLS helper per process and talks to it over a loopback control connection. The
 * constructor listens on a free loopback port, launches the helper with that port, waits for it to
 * call back, reads a "CERT" line carrying a base64 DER certificate, and trusts that certificate;
 * if any step fails, it cleans up Winsock and throws. Forward sends "FORWARD <port>" and reads
 * back "PORT <n>". The destructor untrusts the certificate and closes the control socket, which
 * ends the helper.
 */
#include "TlsFront.h"

#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <stdexcept>

namespace {

// This limit bounds both the wait for the callback and each later receive on the control
// connection.
constexpr DWORD kStartMs = 30000;  // Python's start and the key generation, on a busy machine

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("HTTPS helper: " + what + " (it needs /usr/bin/python3 and openssl)");
}

// The first call has no buffer and only reports the decoded size; the second call fills the
// buffer. Invalid base64 yields an empty string, which the constructor treats as having no
// certificate.
std::string Base64Decode(const std::string& text) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr))
    return {};
  std::string bytes(size, '\0');
  CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                       reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr);
  return bytes;
}

}  // namespace

TlsFront& TlsFront::Instance() {
  // A function-local static is built on the first call and destroyed at process exit, so the
  // certificate is untrusted then.
  static TlsFront front;
  return front;
}

TlsFront::TlsFront() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) Fail("no Winsock");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address has port 0, so the system picks a free port; getsockname reads that port
  // back for the command line.
  int size = sizeof addr;
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    WSACleanup();
    Fail("cannot listen for the control connection");
  }

  // Wine starts a Unix program as it is, without a process handle.
  std::string command = "\"Z:\\usr\\bin\\python3\" \"" TLS_FRONT_SCRIPT "\" " + std::to_string(ntohs(addr.sin_port));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);

  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener, &readable);
  // If select times out, nothing is accepted and control_ keeps its invalid default, so the check
  // below fails.
  timeval wait{static_cast<long>(kStartMs / 1000), 0};
  if (started && select(0, &readable, nullptr, nullptr, &wait) > 0) control_ = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (control_ == INVALID_SOCKET) {
    WSACleanup();
    Fail("did not call back");
  }
  // SO_RCVTIMEO is in milliseconds, so if the helper stops answering, recv fails and ReadLine
  // returns empty.
  DWORD timeout = kStartMs;
  setsockopt(control_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

  std::string line = ReadLine();
  if (line.rfind("CERT ", 0) == 0) certificate_ = Base64Decode(line.substr(5));
  if (certificate_.empty()) {
    closesocket(control_);
    WSACleanup();
    Fail("no certificate");
  }
  if (!Trust(true)) {
    closesocket(control_);
    WSACleanup();
    Fail("cannot trust its certificate");
  }
}

TlsFront::~TlsFront() {
  Trust(false);
  closesocket(control_);  // the helper ends
  WSACleanup();
}

unsigned short TlsFront::Forward(unsigned short port) {
  // Replies carry no identifier, so the lock keeps each request paired with its answer when
  // several threads forward at once.
  std::lock_guard guard(lock_);
  const std::string request = "FORWARD " + std::to_string(port) + "\n";
  std::string line;
  if (send(control_, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size()))
    line = ReadLine();
  if (line.rfind("PORT ", 0) != 0) Fail("no port");
  return static_cast<unsigned short>(std::stoul(line.substr(5)));
}

// One line from the helper, without its line break; empty when it has gone.
std::string TlsFront::ReadLine() {
  std::size_t end;
  while ((end = received_.find('\n')) == std::string::npos) {
    char chunk[4096];
    int n = recv(control_, chunk, sizeof chunk, 0);
    if (n <= 0) return {};
    received_.append(chunk, static_cast<std::size_t>(n));
  }
  std::string line = received_.substr(0, end);
  // Bytes after the newline stay buffered for the next call.
  received_.erase(0, end + 1);
  return line;
}

// Adds the certificate to, or takes it out of, the current user's root
// store. No context of the store is kept, so closing it writes it back.
bool TlsFront::Trust(bool trusted) const {
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "Root");
  if (!root) return false;
  bool done = false;
  const auto* der = reinterpret_cast<const BYTE*>(certificate_.data());
  const auto size = static_cast<DWORD>(certificate_.size());
  if (trusted) {
    done =
        CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der, size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  } else if (PCCERT_CONTEXT mine = CertCreateCertificateContext(X509_ASN_ENCODING, der, size)) {
    if (PCCERT_CONTEXT found =
            CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, mine, nullptr))
      done = CertDeleteCertificateFromStore(found);
    CertFreeCertificateContext(mine);
  }
  // The store is closed even when adding or deleting failed; the result is true only if both
  // succeeded.
  return CertCloseStore(root, 0) && done;
}
