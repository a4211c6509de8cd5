// The emulated center's HTTPS server and its routes.
#include "tests/peers/center/CenterEmulator.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "tests/peers/center/CenterJson.h"
#include "tests/peers/testserver/ListenThread.h"

namespace peers {
namespace {

constexpr const char* kJson = "application/json";

CenterRequestRecord MakeRecord(const httplib::Request& req) {
  CenterRequestRecord r;
  r.method = req.method;
  r.path = req.path;
  r.body = req.body;
  if (req.has_param("query")) {
    r.query = req.get_param_value("query");
  } else {
    for (const auto& [k, v] : req.params) r.query += k + "=" + v + "&";
  }
  return r;
}

// Records the request and answers with a pending fault; true when the fault answered.
bool Faulted(CenterState& state, CenterEndpoint e, const httplib::Request& req, httplib::Response& res) {
  state.Record(e, MakeRecord(req));
  auto fault = state.TakeFault(e);
  if (!fault) return false;
  if (fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
  res.status = fault->status;
  if (!fault->cut) {
    res.set_content(fault->body, kJson);
    return true;
  }
  // Announces the whole body, sends half of it and gives up: the client sees a cut transfer.
  const std::string body = fault->body.empty() ? std::string("{}") : fault->body;
  res.set_content_provider(body.size(), kJson, [body](size_t offset, size_t, httplib::DataSink& sink) {
    if (offset == 0) sink.write(body.data(), body.size() / 2);
    return offset == 0;
  });
  return true;
}

void Answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJson);
}

int IntParam(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? std::atoi(req.get_param_value(name).c_str()) : 0;
}

}  // namespace

CenterEmulator::CenterEmulator(std::string certFile, std::string keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {}

CenterEmulator::~CenterEmulator() { Stop(); }

bool CenterEmulator::Start(int port) {
  if (!server_->is_valid()) return false;
  Routes();
  // Many pull workers at once: 16 serving threads, a listen queue of 128 (the packaged library
  // listens with 5: listening again on the bound socket raises it), and no Nagle delay on the
  // replies (accepted sockets inherit TCP_NODELAY from the listening socket). A kept connection
  // serves up to 1,000 requests (the library's default of 5 would make a client open a connection
  // and redo the TLS handshake every fifth request); an idle one is closed after a second, so
  // stopping never waits long for one.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  server_->set_keep_alive_max_count(1000);
  server_->set_keep_alive_timeout(1);
  auto listening = std::make_shared<int>(-1);
  server_->set_socket_options([listening](socket_t sock) {
    httplib::default_socket_options(sock);
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *listening = sock;
  });
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) return false;
  if (*listening >= 0) ::listen(*listening, 128);
  return testpeer::ListenOnThread(*server_, &thread_);
}

void CenterEmulator::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void CenterEmulator::Routes() {
  auto& s = *server_;
  CenterState& st = state_;
  s.Post(R"(/Packet(V\d+)/GetTesselVersion)", [&st](const httplib::Request& req, httplib::Response& res) {
    const bool probe = req.matches[1] == "V3" && req.body == "{}";
    if (Faulted(st, probe ? CenterEndpoint::InterfaceProbe : CenterEndpoint::PlatformVersion, req, res)) return;
    Answer(res, 200, st.PlatformVersionBody());
  });
  s.Get(R"(/upgrade/v1/asset/([^/]+)/([^/]+)/product/0/list:count)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::ProductCount, req, res)) Answer(res, 200, st.CountBody());
  });
  s.Get(R"(/upgrade/v1/asset/([^/]+)/([^/]+)/product/0/list:partially)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::ProductPage, req, res))
      Answer(res, 200, st.PageBody(IntParam(req, "limit"), IntParam(req, "offset")));
  });
  s.Get(R"(/upgrade/v1/asset/([^/]+)/([^/]+)/product/([^/]+)/ver)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (Faulted(st, CenterEndpoint::ProductVersion, req, res)) return;
    auto body = st.VersionBody(req.matches[3]);
    if (body) Answer(res, 200, *body); else Answer(res, 404, "{\"code\":404}");
  });
  s.Get(R"(/settings/v1/asset/([^/]+)/([^/]+)/system/common\.norwen\.ueip/meta)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::PlanFlag, req, res)) Answer(res, 200, st.PlanFlagBody());
  });
  s.Get("/v1/datasources/kafka_db/name/data", [&st](const httplib::Request& req, httplib::Response& res) {
    if (Faulted(st, CenterEndpoint::ExperienceData, req, res)) return;
    rapidjson::Document q;
    q.Parse(req.get_param_value("query").c_str());
    if (q.HasParseError() || !q.IsObject() || !q.HasMember("count") || !q["count"].IsInt() ||
        !q.HasMember("topic") || !q["topic"].IsString() || !q.HasMember("consumer_group") ||
        !q["consumer_group"].IsString()) {
      Answer(res, 400, "{\"code\":400,\"message\":\"bad query\"}");
      return;
    }
    const bool peek = q.HasMember("consume_option") && q["consume_option"].IsInt() && q["consume_option"].GetInt() == 1;
    Answer(res, 200, st.ConsumeBody(q["topic"].GetString(), q["consumer_group"].GetString(), q["count"].GetInt(), peek));
  });
  s.Post("/v1/datasources/kafka_db/mark", [&st](const httplib::Request& req, httplib::Response& res) {
    if (Faulted(st, CenterEndpoint::ConsumeMark, req, res)) return;
    rapidjson::Document m;
    m.Parse(req.body.c_str());
    if (m.HasParseError() || !m.IsObject() || !m.HasMember("consumer_group") || !m["consumer_group"].IsString() ||
        !m.HasMember("partition") || !m["partition"].IsInt() || !m.HasMember("offset") || !m["offset"].IsInt64()) {
      Answer(res, 400, "{\"code\":400}");
      return;
    }
    st.Mark(m["consumer_group"].GetString(), m["partition"].GetInt(), m["offset"].GetInt64());
    Answer(res, 200, "{}");
  });
  s.Post(R"(/File(V\d+)/GetKey)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::ObjectStoreKey, req, res))
      Answer(res, 200, st.StoreKeysBody());
  });
  s.Post(R"(/Packet(V\d+)/SyncByDiff)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::PacketSync, req, res)) Answer(res, 200, "{}");
  });
  s.Post("/PatchV1/IsolationToolNotifyPatch", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::PatchNotice, req, res)) Answer(res, 200, "{}");
  });
  s.Get("/org/v1/orgs:filter-filter", [&st](const httplib::Request& req, httplib::Response& res) {
    if (!Faulted(st, CenterEndpoint::Organisations, req, res)) Answer(res, 200, st.OrganisationsBody());
  });
  s.Get(R"(/asset/v1/org/([^/]+)/assets)", [&st](const httplib::Request& req, httplib::Response& res) {
    if (Faulted(st, CenterEndpoint::Assets, req, res)) return;
    auto body = st.AssetsBody(req.matches[1]);
    Answer(res, body ? 200 : 404, body ? *body : "{\"code\":404}");
  });
}

}  // namespace peers
