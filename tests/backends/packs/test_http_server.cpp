/*
 * Answers HTTP requests from a table of routes that a test can change while the server runs. A
 * single catch-all GET handler records the request and copies its route under the mutex, then
 * builds the status and headers from that copy. The body is sent afterwards by a content provider,
 * which is where a connection is cut or stalled. Handler, providers and the test's thread share
 * one State; a route change bumps its generation and wakes stalled bodies. The destructor has to
 * wake them too before it joins the server's thread.
 */
#include "backends/packs/test_http_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "backends/desktop/packs/sha256.h"

namespace engine::test_packs {

// The handler and each body provider hold their own shared_ptr to it, so it lives until the last
// of them is gone. Its fields are read and written with `mutex` held.
struct TestHttpServer::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, Route> routes;
  std::map<std::string, std::vector<Route>> queued;  // taken by the next requests, in order
  std::vector<Seen> seen;
  int generation = 0;  // bumped by every route change, which releases stalled bodies
  bool closing = false;
};

namespace {

// The first byte of "bytes=N-", or -1 when there is no such header.
long long range_start(const httplib::Request& request) {
  const std::string header = request.get_header_value("Range");
  if (!header.starts_with("bytes=")) return -1;
  // Stays -1 when no number follows. "bytes=100-" gives 100; "bytes=-5" gives -5, which the
  // handler treats like no range, as it tests for asked >= 0.
  long long start = -1;
  std::from_chars(header.data() + 6, header.data() + header.size(), start);
  return start;
}

// Writes a fresh key and a certificate for 127.0.0.1 signed by that key into `folder`.
void write_self_signed(const std::string& folder) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  if (!key || !certificate) throw std::runtime_error("cannot make a test certificate");
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  // Valid from now for 3600 seconds, one hour.
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  // Points into the certificate, so adding an entry changes the certificate itself, and there is
  // nothing to free.
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  // The signature covers the fields set above, so it comes after them.
  X509_sign(certificate, key, EVP_sha256());
  FILE* key_file = std::fopen((folder + "/key.pem").c_str(), "w");
  FILE* certificate_file = std::fopen((folder + "/cert.pem").c_str(), "w");
  if (key_file) PEM_write_PrivateKey(key_file, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (certificate_file) PEM_write_X509(certificate_file, certificate);
  if (key_file) std::fclose(key_file);
  if (certificate_file) std::fclose(certificate_file);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

// `keys` is filled for Https alone. It belongs to the caller, so the PEM files outlast this call.
std::unique_ptr<httplib::Server> make_server(TestHttpServer::Protocol protocol,
                                             std::optional<test_support::TempFolder>& keys) {
  if (protocol == TestHttpServer::Protocol::Http) return std::make_unique<httplib::Server>();
  keys.emplace("glimmerfen-tls");
  const std::string key_folder = keys->string();
  write_self_signed(key_folder);
  return std::make_unique<httplib::SSLServer>((key_folder + "/cert.pem").c_str(),
                                              (key_folder + "/key.pem").c_str());
}

}  // namespace

TestHttpServer::TestHttpServer(Protocol protocol)
    : state_(std::make_shared<State>()),
      server_(make_server(protocol, key_folder_)),
      scheme_(protocol == Protocol::Https ? "https" : "http") {
  server_->Get(".*", [state = state_](const httplib::Request& request,
                                      httplib::Response& response) {
    // httplib would apply the Range itself (and in 0.11 gets it wrong); this server answers
    // ranges on its own, so the parsed ranges are dropped.
    const_cast<httplib::Request&>(request).ranges.clear();
    Route route;
    int generation = 0;
    std::size_t seen_at = 0;
    {
      std::lock_guard lock(state->mutex);
      // The index of this request's entry. Other requests may append meanwhile, so back() would
      // not do later; entries are not removed, so the index stays right.
      seen_at = state->seen.size();
      state->seen.push_back({request.path, request.get_header_value("Range"),
                             request.get_header_value("If-None-Match"), 0});
      if (auto queue = state->queued.find(request.path); queue != state->queued.end()) {
        // The next queued route becomes the current one. With A and B queued, the first request
        // gets A, the second B, and later ones B again.
        state->routes[request.path] = std::move(queue->second.front());
        queue->second.erase(queue->second.begin());
        if (queue->second.empty()) state->queued.erase(queue);
      }
      auto it = state->routes.find(request.path);
      if (it == state->routes.end()) {
        state->seen.back().status = response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
      }
      // Copied, so that the answer is built without the lock and a later route change does not
      // alter it.
      route = it->second;
      generation = state->generation;
    }
    auto answered = [&](int status) {
      response.status = status;
      std::lock_guard lock(state->mutex);
      state->seen[seen_at].status = status;
    };
    if (route.behaviour == Behaviour::Status) {
      answered(route.status);
      response.set_content("status " + std::to_string(route.status), "text/plain");
      return;
    }
    if (route.behaviour == Behaviour::Serve && route.etag) {
      // The first 16 hex digits of the body's SHA-256, in the quotes an ETag needs; equal bodies
      // get equal tags.
      const std::string etag = "\"" + engine::desktop::sha256_hex(route.body).substr(0, 16) + "\"";
      response.set_header("ETag", etag);
      if (request.get_header_value("If-None-Match") == etag) {
        answered(304);
        return;
      }
    }

    // Shared with the provider, which runs after this handler has returned.
    auto body = std::make_shared<std::string>(std::move(route.body));
    std::size_t start = 0;
    const long long asked = route.behaviour == Behaviour::IgnoreRange ? -1 : range_start(request);
    if (asked >= 0) {
      if (static_cast<std::size_t>(asked) >= body->size()) {
        answered(416);
        response.set_header("Content-Range", "bytes */" + std::to_string(body->size()));
        return;
      }
      start = route.behaviour == Behaviour::WrongRange ? 0 : static_cast<std::size_t>(asked);
      answered(206);
      response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                               std::to_string(body->size() - 1) + "/" +
                                               std::to_string(body->size()));
    } else {
      answered(200);
    }
    // A position in the whole body, not a count for this response: with `after` 50 and
    // "bytes=30-", 20 bytes are sent before the fault.
    const std::size_t cut =
        route.behaviour == Behaviour::DropAfter || route.behaviour == Behaviour::StallAfter
            ? route.after
            : body->size();
    const Behaviour behaviour = route.behaviour;
    response.set_content_provider(
        body->size() - start, "application/octet-stream",
        [state, body, start, cut, behaviour, generation](std::size_t offset, std::size_t length,
                                                         httplib::DataSink& sink) {
          // `offset` counts from the start of this response, so the range's start is added to get
          // the place in the body.
          const std::size_t at = start + offset;
          if (at < cut) {
            const std::size_t give = std::min({length, cut - at, std::size_t{64 * 1024}});
            return sink.write(body->data() + at, give);
          }
          if (behaviour == Behaviour::StallAfter) {
            std::unique_lock lock(state->mutex);
            // The generation is the one seen with the route, so a change made before this wait
            // begins also ends it. Any path's change does; 60 seconds is the limit.
            state->changed.wait_for(lock, std::chrono::seconds(60), [&] {
              return state->closing || state->generation != generation;
            });
          }
          return false;  // closes the connection before the body's end
        });
  });
  // Bound before the thread starts, so url() has its port as soon as the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
  }
  state_->changed.notify_all();
  server_->stop();
  thread_.join();
}

std::string TestHttpServer::url() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::route(const std::string& path, Route route) {
  {
    std::lock_guard lock(state_->mutex);
    state_->routes[path] = std::move(route);
    ++state_->generation;
  }
  state_->changed.notify_all();
}

void TestHttpServer::route_sequence(const std::string& path, std::vector<Route> routes) {
  if (routes.empty()) return;
  {
    std::lock_guard lock(state_->mutex);
    // Copied before `routes` is moved from. The next request replaces it with the first queued
    // route. An empty list changes nothing.
    state_->routes[path] = routes.back();
    state_->queued[path] = std::move(routes);
    ++state_->generation;
  }
  state_->changed.notify_all();
}

std::vector<TestHttpServer::Seen> TestHttpServer::seen() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

int TestHttpServer::hits(const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  int count = 0;
  for (const auto& seen : state_->seen) count += seen.path == path ? 1 : 0;
  // Counts requests whatever they were answered, 304 and 404 included.
  return count;
}

}  // namespace engine::test_packs
