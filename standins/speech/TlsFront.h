// HTTPS in front of the loopback servers. Wine's TLS provider has no
// server side, so a native helper (tls_front.py: Python's ssl module, and
// openssl for a fresh self-signed certificate for 127.0.0.1) terminates TLS
// and forwards to a loopback port. The helper calls back on a control
// connection and ends when it closes, so it never outlives this process.
//
// Its certificate is trusted for the test run only: it is put into the
// current user's root store of the Wine prefix when the helper starts and
// taken out again when the process ends. Wine's chain engine reads the root
// store once per process, so there is one helper per process, started
// before the first HTTPS connection, with one certificate.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class TlsFront {
 public:
  // The process's helper, started on first use; throws std::runtime_error
  // when it cannot be started.
  static TlsFront& Instance();
  // A new TLS port on 127.0.0.1 whose connections go to Port.
  unsigned short Forward(unsigned short port);

 private:
  TlsFront();
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;
  std::string ReadLine();
  bool Trust(bool trusted) const;

  std::mutex lock_;
  std::uintptr_t control_ = ~std::uintptr_t(0);
  std::string received_;
  std::string certificate_;  // DER
};
